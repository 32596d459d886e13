#pragma once
// How many file descriptors this process holds, for tests that check a
// repeated action leaves none behind.
#include <dirent.h>

namespace marrowby::test {

inline int OpenFileCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

}  // namespace marrowby::test
