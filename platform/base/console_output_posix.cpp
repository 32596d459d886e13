#include "platform/base/console_output.h"

#include <unistd.h>

namespace marrowby::platform {

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

ConsoleOutput::ConsoleOutput(int fd) : fd_(fd) {}

bool ConsoleOutput::Write(std::span<const FilePiece> pieces) { return WriteAll(fd_, pieces); }

}  // namespace marrowby::platform
