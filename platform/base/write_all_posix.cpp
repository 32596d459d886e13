#include "platform/base/write_all.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace marrowby::platform {
namespace {

// IOV_MAX is 1024 on Linux; a batch lives on the stack.
constexpr std::size_t kBatch = IOV_MAX < 1024 ? IOV_MAX : 1024;

}  // namespace

bool WriteAll(int fd, std::span<const FilePiece> pieces) {
  iovec batch[kBatch];
  std::size_t next = 0;     // first piece not yet in a batch
  std::size_t skipped = 0;  // bytes of pieces[next] already written
  while (true) {
    // The next batch, starting with what is left of a piece cut short.
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (std::size_t i = next; i < pieces.size() && count < kBatch; ++i) {
      const std::size_t offset = i == next ? skipped : 0;
      if (pieces[i].size == offset) continue;
      batch[count++] = {const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(pieces[i].data)) +
                            offset,
                        pieces[i].size - offset};
      bytes += pieces[i].size - offset;
    }
    if (count == 0) return true;

    const ssize_t n = ::writev(fd, batch, static_cast<int>(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    // Step over what was written, whole pieces and part of one.
    auto left = static_cast<std::size_t>(std::min<std::size_t>(std::size_t(n), bytes));
    while (left > 0) {
      const std::size_t rest = pieces[next].size - skipped;
      if (left < rest) {
        skipped += left;
        break;
      }
      left -= rest;
      ++next;
      skipped = 0;
    }
  }
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const FilePiece piece{data, size};
  return WriteAll(fd, std::span(&piece, 1));
}

}  // namespace marrowby::platform
