/*
 * POSIX writes pass straight to WriteAll; no sequence is held back.
 */
#include "platform/base/console_output.h"

namespace marrowby::platform {

ConsoleOutput::ConsoleOutput(int fd) : fd_(fd) {}

bool ConsoleOutput::Write(std::span<const FilePiece> pieces) { return WriteAll(fd_, pieces); }

}  // namespace marrowby::platform
