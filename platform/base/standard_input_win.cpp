#include "platform/base/standard_input.h"

#include <windows.h>

#include <algorithm>

#include "platform/base/win32_error.h"

namespace marrowby::platform {

long ReadStandardInputPiece(void* buffer, std::size_t size) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    ErrnoFromLastError();
    return -1;
  }
  DWORD got = 0;
  const DWORD asked = DWORD(std::min<std::size_t>(size, 1u << 30));
  if (!::ReadFile(input, buffer, asked, &got, nullptr)) {
    // The writer closed its end of the pipe: that is the end of the input.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    ErrnoFromLastError();
    return -1;
  }
  return long(got);
}

}  // namespace marrowby::platform
