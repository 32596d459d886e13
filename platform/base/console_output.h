#pragma once
// Text for a person on a standard stream, shown as what it says. A Windows
// console reads bytes in its own code page, so UTF-8 written to it as bytes
// turns Chinese into noise: there the text goes as UTF-16 through
// WriteConsoleW, whatever the code page. A pipe or a file, and every stream
// on POSIX, gets the UTF-8 bytes unchanged (WriteAll).
#include <span>
#include <string>
#include <string_view>

#include "platform/base/write_all.h"

namespace marrowby::platform {

class ConsoleOutput {
 public:
  explicit ConsoleOutput(int fd);
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  // Every byte, in order; false with errno on a failure. A UTF-8 sequence
  // cut between two writes is held back and shown whole with the next;
  // malformed UTF-8 shows as U+FFFD on a console.
  bool Write(std::span<const FilePiece> pieces);
  bool Write(std::string_view text);

  int fd() const { return fd_; }

 private:
  int fd_;
  bool console_ = false;
  std::string pending_;  // console only: the start of a cut sequence
};

// The bytes of text up to its last whole UTF-8 sequence: text's length,
// less the 1-3 bytes of a sequence that the end cuts short (and that the
// next bytes may complete). Malformed bytes count as whole.
std::size_t WholeUtf8Length(std::string_view text);

}  // namespace marrowby::platform
