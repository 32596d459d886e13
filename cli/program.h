#pragma once
// What the command-line programs share: their name in messages, usage
// errors, arguments checked for UTF-8, and the checked end of their output.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/base/whole_number.h"

namespace marrowby::cli {

constexpr int kUsageStatus = 2;

// argv[0] without its folder (after '/' or '\\') and without ".exe";
// fallback when there is none.
std::string ProgramName(const char* argv0, std::string_view fallback);

// Text for a person on standard error, unbuffered: through
// platform::ConsoleOutput, so Chinese in a message shows on a Windows
// console too. A failure is remembered for FinishOutput; false once any
// write to standard error failed.
bool WriteStandardError(std::string_view text);

// "PROGRAM: MESSAGE" on standard error.
void Complain(std::string_view program, std::string_view message);

// "PROGRAM: MESSAGE" and "Try 'PROGRAM --help'." on standard error; returns
// kUsageStatus.
int UsageError(std::string_view program, std::string_view message);

// Whether every argument is valid UTF-8; the failure is the usage error for
// the first that is not, naming it ("the value of --name, '\xFF\xFEab', is
// not valid UTF-8" or "argument 2 ...").
platform::Result<> ArgumentsAreUtf8(std::span<const std::string_view> args);

// The text in single quotes for a message, with bytes that are not UTF-8 and
// control characters (C0, DEL, C1, U+2028, U+2029) written as \xHH byte by
// byte, so that no raw control reaches a terminal.
std::string Quoted(std::string_view text);

// One option word: "--name" alone, or "--name=value" split at the first '='.
struct OptionWord {
  std::string_view name;
  std::optional<std::string_view> value;  // only in the '=' form
};
OptionWord SplitOption(std::string_view arg);

// The value of the option at args[i]: the text after '=', else the next
// argument (i then moves past it); none when there is no next argument.
std::optional<std::string_view> OptionValue(const OptionWord& option,
                                            std::span<const std::string_view> args,
                                            std::size_t& i);

// The one whole-number reader, for the programs' options.
using platform::ParseWholeNumber;

// Ends the program's output: flushes and closes standard output (unless the
// program closed it itself and so dealt with a failure) and looks at
// standard error. When a write failed, says which stream and why (standard
// output; a failing standard error cannot be told) and returns failureStatus
// if status was 0; otherwise returns status.
int FinishOutput(std::string_view program, int status, int failureStatus = 1);

// The help's paragraph on how output files are written, the same for every
// program (they all write through WriteFileAtomically).
std::string OutputFilesHelp();

}  // namespace marrowby::cli
