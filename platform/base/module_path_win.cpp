#include "platform/base/module_path.h"

#include <windows.h>

#include "platform/base/wide_path.h"
#include "platform/base/win32_error.h"

namespace marrowby::platform {

Result<std::string> ExecutablePath() {
  // MAX_PATH is no limit here: a cut path is the buffer's size, so grow.
  std::wstring path(MAX_PATH, L'\0');
  while (path.size() <= 32768) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (length == 0) return Failure{Win32Message(::GetLastError())};
    if (length < path.size()) {
      path.resize(length);
      return NarrowFromWide(path);
    }
    path.resize(path.size() * 2);
  }
  return Failure{"the program's path is longer than Windows allows"};
}

}  // namespace marrowby::platform
