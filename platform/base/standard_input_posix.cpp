/*
 * Reads standard input with read(2) and retries when a signal interrupts the call.
 */
#include "platform/base/standard_input.h"

#include <unistd.h>

#include <cerrno>

namespace marrowby::platform {

long ReadStandardInputPiece(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, size);
    // EINTR is no real failure, so the read is made again.
    if (got < 0 && errno == EINTR) continue;
    return long(got);
  }
}

}  // namespace marrowby::platform
