/*
 * Reads a descriptor (an opened file or standard input) to its end in 64 KiB pieces. When
 * checkHead is set, reads stop at headSize bytes until the head is checked, so a wrong file fails
 * before the size limit does.
 */
#include "platform/base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/unique_fd.h"

namespace marrowby::platform {
namespace {

Result<std::vector<std::uint8_t>> ReadAll(int fd, const WholeFileOptions& options) {
  std::vector<std::uint8_t> bytes;
  bool checked = !options.checkHead;
  std::uint8_t piece[65536];
  for (;;) {
    // Until the head is checked, only the bytes it still lacks are asked for; with headSize 16 and
    // 10 bytes read, the next read asks for 6.
    const std::size_t want = checked ? sizeof piece : options.headSize - bytes.size();
    const ssize_t got = ::read(fd, piece, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure{std::strerror(errno)};
    }
    // Written as a subtraction so the sum cannot overflow; bytes.size() never exceeds limit.
    if (std::size_t(got) > options.limit - bytes.size()) return Failure{options.tooLarge};
    bytes.insert(bytes.end(), piece, piece + got);
    if (!checked && (got == 0 || bytes.size() >= options.headSize)) {
      checked = true;
      if (Result<> head = options.checkHead(bytes); !head) return Failure{head.reason()};
    }
    if (got == 0) return bytes;
  }
}

}  // namespace

Result<std::vector<std::uint8_t>> ReadWholeFile(std::string_view path,
                                                const WholeFileOptions& options) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before fstat can refuse it.
  const int flags = O_RDONLY | O_CLOEXEC | (options.regularFileOnly ? O_NONBLOCK : 0);
  const UniqueFd fd(::open(std::string(path).c_str(), flags));
  if (fd.get() < 0) return Failure{std::strerror(errno)};
  if (options.regularFileOnly) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Failure{std::strerror(errno)};
    if (!S_ISREG(st.st_mode)) return Failure{std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL)};
  }
  return ReadAll(fd.get(), options);
}

Result<std::vector<std::uint8_t>> ReadStandardInput(const WholeFileOptions& options) {
  return ReadAll(STDIN_FILENO, options);
}

}  // namespace marrowby::platform
