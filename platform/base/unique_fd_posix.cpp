/*
 * The POSIX CloseDescriptor is true only when close returns 0.
 */
#include "platform/base/unique_fd.h"

#include <unistd.h>

namespace marrowby::platform {

bool CloseDescriptor(int fd) { return ::close(fd) == 0; }

}  // namespace marrowby::platform
