/*
 * Calls isatty on descriptor 1 or 2; any result other than 1 means not a terminal.
 */
#include "platform/base/terminal.h"

#include <unistd.h>

namespace marrowby::platform {

bool IsTerminal(StandardStream stream) {
  return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

}  // namespace marrowby::platform
