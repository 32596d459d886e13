/*
 * Makes the folder under GetTempPathW by trying up to 64 names and stopping at the first one
 * CreateDirectoryW makes. Each name ends in a six-hex-digit suffix built from the performance
 * counter, the process id and the attempt number.
 */
#include "platform/base/temporary_folder.h"

#include <windows.h>

#include <cwchar>

#include "platform/base/wide_path.h"
#include "platform/base/win32_error.h"

namespace marrowby::platform {

Result<TemporaryFolder> TemporaryFolder::Make(std::string_view prefix) {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(DWORD(std::size(base)), base);
  // A length over MAX_PATH is the size the buffer would have needed, so the path did not fit.
  if (length == 0 || length > MAX_PATH) return Failure{"no folder for temporary files"};
  const std::wstring folder(base, length);  // ends with a backslash
  for (int attempt = 0; attempt < 64; ++attempt) {
    LARGE_INTEGER tick{};
    ::QueryPerformanceCounter(&tick);
    wchar_t suffix[32];
    std::swprintf(suffix, std::size(suffix), L"%06lx",
                  static_cast<unsigned long>((tick.QuadPart ^ (::GetCurrentProcessId() << 12) ^
                                              attempt * 7919) & 0xFFFFFF));
    const std::wstring path = folder + WideFromNarrow(prefix) + suffix;
    if (::CreateDirectoryW(path.c_str(), nullptr)) return TemporaryFolder(NarrowFromWide(path));
    // Only a name clash tries again; any other error ends the search at once.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      return Failure{"cannot make a folder in " + NarrowFromWide(folder) + ": " +
                     Win32Message(::GetLastError())};
    }
  }
  return Failure{"cannot make a folder in " + NarrowFromWide(folder) + ": every name is taken"};
}

}  // namespace marrowby::platform
