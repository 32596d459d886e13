/*
 * Returns the directory of a loaded module on Windows, with its trailing backslash. It is the
 * module that contains the address in module, or the main executable when module is null.
 */
#include "sysservices/module_path.h"

#include <windows.h>

#include <algorithm>

namespace marrowby {

bool GetModuleDirectory(char16_t* buffer, const void* module) {
  if (buffer == nullptr) return false;
  HMODULE handle = nullptr;
  // FROM_ADDRESS reads module as an address inside a module, and UNCHANGED_REFCOUNT means there is
  // no handle to release afterwards.
  if (module != nullptr &&
      !GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(module), &handle)) {
    return false;
  }
  constexpr DWORD kCapacity = 260;
  // The caller's buffer must hold all 260 units.
  std::fill(buffer, buffer + kCapacity, u'\0');
  const DWORD n = GetModuleFileNameW(handle, reinterpret_cast<wchar_t*>(buffer), kCapacity);
  // A name that filled the buffer was cut: refused, never used shortened.
  if (n == 0 || n >= kCapacity) {
    buffer[0] = u'\0';
    return false;
  }
  char16_t* backslash = FindLastChar(buffer, u'\\', -1);
  if (backslash == nullptr) return false;
  backslash[1] = u'\0';
  return true;
}

}  // namespace marrowby
