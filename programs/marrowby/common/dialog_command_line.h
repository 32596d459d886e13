#pragma once
// What marrowby answers before any window opens, on every system: --help,
// --version and a usage error.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace marrowby {

// The exit status when the command line is answered here (--help,
// --version, a usage error); none when the dialog is to start.
std::optional<int> AnswerCommandLine(std::string_view program,
                                     std::span<const std::string_view> args);

// The help text of marrowby.
std::string MarrowbyUsage(std::string_view program);

}  // namespace marrowby
