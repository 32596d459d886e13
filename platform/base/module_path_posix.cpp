/*
 * Reads the /proc/self/exe link into a buffer that doubles until the whole target fits, and
 * returns that target as the executable's path.
 */
#include "platform/base/module_path.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace marrowby::platform {

Result<std::string> ExecutablePath() {
  std::string path(256, '\0');
  while (true) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return Failure{std::string("/proc/self/exe: ") + std::strerror(errno)};
    // readlink adds no terminator and cuts a long target without saying so, so only a result
    // shorter than the buffer is whole: 256 bytes, then 512, and so on.
    if (std::size_t(length) < path.size()) {
      path.resize(std::size_t(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace marrowby::platform
