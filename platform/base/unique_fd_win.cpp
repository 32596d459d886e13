/*
 * The Windows CloseDescriptor uses the C runtime's _close, which closes the descriptor's handle as
 * well.
 */
#include "platform/base/unique_fd.h"

#include <io.h>

namespace marrowby::platform {

bool CloseDescriptor(int fd) { return ::_close(fd) == 0; }

}  // namespace marrowby::platform
