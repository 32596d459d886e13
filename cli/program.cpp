/*
 * Helpers the command-line programs share: the program's name, messages on standard error, UTF-8
 * checks and quoting of arguments, option splitting, and a checked end of output. Standard error
 * is written unbuffered through a function-local ConsoleOutput on descriptor 2. Its first failure
 * sets a flag that FinishOutput reads after it has closed standard output.
 */
#include "cli/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/checked_output.h"
#include "cli/translation.h"
#include "platform/base/console_output.h"
#include "platform/base/utf.h"

namespace marrowby::cli {
namespace {

// Set once a write to standard error failed, for FinishOutput.
bool standardErrorFailed = false;

}  // namespace

bool WriteStandardError(std::string_view text) {
  static platform::ConsoleOutput standardError(2);
  if (!standardError.Write(text)) standardErrorFailed = true;
  // Stays false on every later call, even when that call's own write succeeds.
  return !standardErrorFailed;
}

std::string ProgramName(const char* argv0, std::string_view fallback) {
  std::string_view name = argv0 != nullptr ? argv0 : "";
  if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  // Windows names the program with its extension; messages do not.
  if (name.size() > 4) {
    // The last four characters are lowered as ASCII, so "C:\bin\Tool.EXE" becomes "Tool". A name
    // that is just ".exe" is kept, since only names longer than four lose it.
    std::string extension(name.substr(name.size() - 4));
    for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == ".exe") name.remove_suffix(4);
  }
  return std::string(name.empty() ? fallback : name);
}

void Complain(std::string_view program, std::string_view message) {
  WriteStandardError(std::string(program) + ": " + std::string(message) + "\n");
}

int UsageError(std::string_view program, std::string_view message) {
  Complain(program, message);
  WriteStandardError(Fill(Tr("Try '{0} --help'."), {program}) + "\n");
  return kUsageStatus;
}

platform::Result<> ArgumentsAreUtf8(std::span<const std::string_view> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (platform::IsValidUtf8(arg)) continue;
    // The first invalid argument decides the message: as the value of a "--name=value" word, as
    // the value after a bare "--name", or else by its position counted from 1.
    const std::size_t equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string_view::npos) {
      return platform::Failure{Fill(Tr("the value of {0}, {1}, is not valid UTF-8"),
                                    {arg.substr(0, equals), Quoted(arg.substr(equals + 1))})};
    }
    // A preceding "--" alone (size 2) names no option, so the argument after it is reported by its
    // number.
    if (i > 0 && args[i - 1].starts_with("--") && args[i - 1].size() > 2 &&
        args[i - 1].find('=') == std::string_view::npos) {
      return platform::Failure{
          Fill(Tr("the value of {0}, {1}, is not valid UTF-8"), {args[i - 1], Quoted(arg)})};
    }
    return platform::Failure{
        Fill(Tr("argument {0}, {1}, is not valid UTF-8"), {std::to_string(i + 1), Quoted(arg)})};
  }
  return {};
}

std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t length = platform::DecodeUtf8(text, i, cp);
    // C1 controls and the Unicode line and paragraph separators too: a
    // terminal may act on them as it does on C0.
    if (length == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
      // Each escaped step writes one byte and moves on by one. A C1 control such as U+0085
      // therefore shows as \xC2\x85, and U+2028 as \xE2\x80\xA8.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(std::uint8_t(text[i])));
      out += hex;
      length = 1;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out + "'";
}

int FinishOutput(std::string_view program, int status, int failureStatus) {
  CheckedOutput& out = StandardOutput();
  // A program that closed it itself has told of any failure its own way.
  if (!out.closed() && !out.Close()) {
    Complain(program, Fill(Tr("cannot write to standard output: {0}"), {std::strerror(out.error())}));
    // A nonzero status already tells of failure and is returned as it is; only a 0 becomes
    // failureStatus.
    return status != 0 ? status : failureStatus;
  }
  // Standard error is checked after standard output, so the complaint above can still reach it.
  // Its own failure changes only the status, since no message could be shown.
  if (std::fflush(stderr) != 0 || std::ferror(stderr) || standardErrorFailed) {
    return status != 0 ? status : failureStatus;
  }
  return status;
}

std::string OutputFilesHelp() {
  return Tr(
    "Output files:\n"
    "  A file is written beside its target, flushed to disk and renamed over it,\n"
    "  so a reader sees the old file or the whole new one, and a failure (a full\n"
    "  disk, an interruption) leaves the old file as it was. A symbolic link is\n"
    "  followed and kept; a replaced file keeps its mode (and, for root, its\n"
    "  owner and group). A file that a plain write would refuse (no write\n"
    "  permission), a folder and what is not a regular file (a device, a FIFO)\n"
    "  are refused; so is a file in a folder without write permission.\n");
}

OptionWord SplitOption(std::string_view arg) {
  const auto eq = arg.find('=');
  if (!arg.starts_with("--") || eq == std::string_view::npos) return {arg, std::nullopt};
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

std::optional<std::string_view> OptionValue(const OptionWord& option,
                                            std::span<const std::string_view> args,
                                            std::size_t& i) {
  if (option.value) return option.value;
  // With no next argument, i stays where it was, so the caller still points at the option when it
  // reports the missing value.
  if (i + 1 >= args.size()) return std::nullopt;
  return args[++i];
}

}  // namespace marrowby::cli
