/*
 * A standard handle counts as a terminal only when it is a console, since GetConsoleMode fails on
 * files and pipes.
 */
#include "platform/base/terminal.h"

#include <windows.h>

namespace marrowby::platform {

bool IsTerminal(StandardStream stream) {
  const HANDLE handle =
      ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace marrowby::platform
