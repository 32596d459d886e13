/*
 * Answers marrowby's command line before any window opens. With no arguments it returns nothing,
 * so main goes on to start the dialog. A lone --help or --version is printed, and the status comes
 * from FinishOutput. Anything else becomes a usage error. The help text takes its mode captions
 * and names from the card's table, so it matches the dialog's radio buttons.
 */
#include "programs/marrowby/common/dialog_command_line.h"

#include "card/card_mode.h"
#include "cli/checked_output.h"
#include "cli/program.h"

namespace marrowby {

std::string MarrowbyUsage(std::string_view program) {
  std::string usage = "Usage: ";
  usage += program;
  // The modes as the dialog captions them, from the card's one table.
  const auto mode = [](CardMode m, const char* between) {
    // The result is the caption, the separator, then the mode's name; squad is given a line break
    // as its separator so the help wraps before its name.
    return std::string(CardModeCaption(m)) + between + std::string(CardModeName(m));
  };
  usage += " [--help | --version]\nShows the victory-card generator: choose a mode (";
  usage += mode(CardMode::Solo, " ") + ", " + mode(CardMode::Duo, " ") + ", " +
           mode(CardMode::Squad, "\n");
  usage +=
      "), type the player names and the kill count, press 一键生成, and save\n"
      "the card as a 1920x1080 JPEG. A preview beside the form shows the card as\n"
      "it will be saved; the banner opens the home page in the web browser.\n"
      "\n"
      "It takes no other arguments and reads no settings."
#if defined(_WIN32)
      "\n"
#else
      " It needs a graphical\n"
      "session (X11 or Wayland); without one it says so and exits with status 1.\n"
#endif
      "\n"
      "  --help       show this help and exit\n"
      "  --version    show the version and exit\n"
      "\n"
      "The same card from the command line: marrowby-card.\n"
      "\n"
      "Exit status:\n"
      "  0  the dialog was closed (or help or version shown)\n"
#if !defined(_WIN32)
      "  1  no display to start on\n"
#endif
      "  2  usage error\n";
  return usage;
}

std::optional<int> AnswerCommandLine(std::string_view program,
                                     std::span<const std::string_view> args) {
  // No arguments: nullopt tells main to go on and open the dialog.
  if (args.empty()) return std::nullopt;
  // Arguments that are not valid UTF-8 are refused before any of them is compared or quoted.
  if (const platform::Result<> utf8 = cli::ArgumentsAreUtf8(args); !utf8) {
    return cli::UsageError(program, utf8.reason());
  }
  cli::CheckedOutput& out = cli::StandardOutput();
  // Only a lone option is answered. "--help --version" or "--help x" falls through to the usage
  // error, which names the first argument.
  if (args.size() == 1 && args[0] == "--help") {
    out << MarrowbyUsage(program);
    return cli::FinishOutput(program, 0);
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << program << " " << MARROWBY_VERSION << "\n";
    return cli::FinishOutput(program, 0);
  }
  const std::string_view first = args[0];
  // A first argument starting with '-' is reported as an unknown option, anything else as a stray
  // argument; both exit through UsageError.
  return cli::UsageError(program, first.starts_with('-')
                                      ? "unknown option " + cli::Quoted(first)
                                      : "takes no arguments, not " + cli::Quoted(first));
}

}  // namespace marrowby
