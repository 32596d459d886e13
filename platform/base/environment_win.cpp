#include "platform/base/environment.h"

#include <windows.h>

#include "platform/base/wide_path.h"

namespace marrowby::platform {

std::optional<std::string> EnvironmentVariable(const char* name) {
  if (name == nullptr) return std::nullopt;
  const std::wstring wideName = WideFromNarrow(name);
  std::wstring value(64, L'\0');
  // The value may change between the two calls: ask until it fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), DWORD(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set, and empty
    }
    if (length < value.size()) {
      value.resize(length);
      return NarrowFromWide(value);
    }
    value.assign(length, L'\0');
  }
  return std::nullopt;
}

}  // namespace marrowby::platform
