/*
 * Copies argv unchanged, since POSIX arguments are already bytes; a null entry becomes an empty
 * string.
 */
#include "platform/base/command_line.h"

namespace marrowby::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return arguments;
}

}  // namespace marrowby::platform
