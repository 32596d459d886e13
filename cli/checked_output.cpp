/*
 * Standard output buffered up to 8192 bytes, with every write checked and the first errno kept.
 * Write appends pieces while they fit. Otherwise it sends the buffer and the pieces as one
 * gathered write through WriteThrough. Flush empties the buffer, and Close flushes once and then
 * closes the descriptor. After a failure nothing more is written, so error_ keeps the first cause.
 */
#include "cli/checked_output.h"

#include <cerrno>
#include <vector>

#include "platform/base/atomic_file.h"
#include "platform/base/unique_fd.h"

namespace marrowby::cli {
namespace {

constexpr std::size_t kBufferSize = 8192;

}  // namespace

bool CheckedOutput::WriteThrough(std::span<const platform::FilePiece> pieces) {
  // errno is read right after the failing write, before another call can change it.
  if (error_ == 0 && !stream_.Write(pieces)) error_ = errno;
  return error_ == 0;
}

void CheckedOutput::Write(const void* data, std::size_t size) {
  const platform::FilePiece piece{data, size};
  Write(std::span(&piece, 1));
}

void CheckedOutput::Write(std::span<const platform::FilePiece> pieces) {
  if (error_ != 0) return;
  std::size_t size = 0;
  for (const platform::FilePiece& piece : pieces) size += piece.size;
  if (size == 0) return;
  used_ = true;
  // With 8000 bytes buffered, 100 more stay in the buffer; 300 more go out with them as a single
  // write of 8300.
  if (buffer_.size() + size <= kBufferSize) {
    for (const platform::FilePiece& piece : pieces) {
      buffer_.append(static_cast<const char*>(piece.data), piece.size);
    }
    return;
  }
  // The buffered bytes lead the same gathered write.
  std::vector<platform::FilePiece> all;
  all.reserve(pieces.size() + 1);
  all.push_back({buffer_.data(), buffer_.size()});
  all.insert(all.end(), pieces.begin(), pieces.end());
  WriteThrough(all);
  buffer_.clear();
}

bool CheckedOutput::Flush() {
  const platform::FilePiece buffered{buffer_.data(), buffer_.size()};
  if (!buffer_.empty()) WriteThrough(std::span(&buffered, 1));
  buffer_.clear();
  return error_ == 0;
}

bool CheckedOutput::Close() {
  if (closed_) return error_ == 0;
  closed_ = true;
  Flush();
  // A close interrupted by EINTR is not counted as a failure. A stream that never got a byte is
  // not closed here at all.
  if (used_ && !platform::CloseDescriptor(stream_.fd()) && error_ == 0 && errno != EINTR) {
    error_ = errno;
  }
  return error_ == 0;
}

CheckedOutput& StandardOutput() {
  static CheckedOutput& output = [] () -> CheckedOutput& {
    // A file size limit on redirected output is then a write error (EFBIG),
    // told like any other, not a silent death.
    platform::IgnoreFileSizeSignal();
    static CheckedOutput stdoutOutput(1);
    return stdoutOutput;
  }();
  return output;
}

}  // namespace marrowby::cli
