#pragma once
// Standard output with every write checked, as the coreutils do it: the first
// failure and its cause are kept, so a program can say which stream failed
// and why, and never exit 0 after losing output. The bytes go through
// platform::ConsoleOutput: UTF-8 text shows as itself on a Windows console,
// and a pipe or a file gets the bytes unchanged.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/console_output.h"
#include "platform/base/write_all.h"

namespace marrowby::cli {

class CheckedOutput {
 public:
  explicit CheckedOutput(int fd) : stream_(fd) {}
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;

  // Buffered; a block larger than the buffer goes straight through. After a
  // failure further writes are dropped.
  void Write(const void* data, std::size_t size);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  CheckedOutput& operator<<(std::string_view text) {
    Write(text);
    return *this;
  }
  CheckedOutput& operator<<(long long number) { return *this << std::to_string(number); }
  // Pieces in order, with what is buffered before them, in as few writes as
  // the kernel allows and without joining them first.
  void Write(std::span<const platform::FilePiece> pieces);

  // Hands the buffered bytes to the descriptor; false once anything failed.
  bool Flush();
  // Flushes and closes the descriptor (a close can report a delayed write
  // error). Nothing written means nothing to check: a closed stdout then is
  // no failure.
  bool Close();

  bool closed() const { return closed_; }
  bool ok() const { return error_ == 0; }
  // errno of the first failure, 0 when none.
  int error() const { return error_; }

 private:
  bool WriteThrough(std::span<const platform::FilePiece> pieces);

  platform::ConsoleOutput stream_;
  int error_ = 0;
  bool used_ = false;
  bool closed_ = false;
  std::string buffer_;
};

// The process's standard output, descriptor 1. A program writes its output
// through this alone (never printf as well: the two would interleave badly).
CheckedOutput& StandardOutput();

}  // namespace marrowby::cli
