#pragma once
// The program's arguments in UTF-8, as every layer above takes them.
#include <string>
#include <vector>

namespace marrowby::platform {

// argv as given on POSIX. On Windows main() gets its arguments in the ANSI
// code page, where a name outside it (Chinese on a Western system) is
// already lost to '?'; there they are read again from the wide command
// line (GetCommandLineW, CommandLineToArgvW) and converted. argv[0] first.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace marrowby::platform
