/*
 * Lifts the process's soft limit on open descriptors to its hard limit with getrlimit and
 * setrlimit, ignoring any failure.
 */
#include "platform/base/open_file_limit.h"

#include <sys/resource.h>

namespace marrowby::platform {

void RaiseOpenFileLimit() {
  // Nothing is set when the query fails or the soft limit already equals the hard one.
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
}

}  // namespace marrowby::platform
