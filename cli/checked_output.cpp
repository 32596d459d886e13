#include "cli/checked_output.h"

#include <unistd.h>

#include <cerrno>

#include "platform/base/atomic_file.h"

namespace marrowby::cli {
namespace {

constexpr std::size_t kBufferSize = 8192;

}  // namespace

bool CheckedOutput::WriteThrough(const char* data, std::size_t size) {
  while (size > 0 && error_ == 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return error_ == 0;
}

void CheckedOutput::Write(const void* data, std::size_t size) {
  if (error_ != 0 || size == 0) return;
  used_ = true;
  const char* bytes = static_cast<const char*>(data);
  if (buffer_.size() + size <= kBufferSize) {
    buffer_.append(bytes, size);
    return;
  }
  if (!Flush()) return;
  if (size >= kBufferSize) {
    WriteThrough(bytes, size);
  } else {
    buffer_.assign(bytes, size);
  }
}

bool CheckedOutput::Flush() {
  if (error_ == 0 && !buffer_.empty()) WriteThrough(buffer_.data(), buffer_.size());
  buffer_.clear();
  return error_ == 0;
}

bool CheckedOutput::Close() {
  if (closed_) return error_ == 0;
  closed_ = true;
  Flush();
  if (used_ && ::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
  return error_ == 0;
}

CheckedOutput& StandardOutput() {
  static CheckedOutput& output = [] () -> CheckedOutput& {
    // A file size limit on redirected output is then a write error (EFBIG),
    // told like any other, not a silent death.
    platform::IgnoreFileSizeSignal();
    static CheckedOutput stdoutOutput(STDOUT_FILENO);
    return stdoutOutput;
  }();
  return output;
}

}  // namespace marrowby::cli
