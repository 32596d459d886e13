// marrowby-client: digests and client records for people who maintain
// products on the client framework. `marrowby-client --help` tells it all;
// the commands live in the table of command_table.cpp.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/checked_output.h"
#include "cli/program.h"
#include "platform/base/command_line.h"
#include "programs/marrowby-client/command.h"
#include "process/process_objects.h"
#include "platform/base/whole_number.h"
#include "sysservices/fetch_pace.h"
#include "sysservices/late_libraries.h"

namespace marrowby::client_tool {
namespace {

struct GlobalOption {
  std::string_view name;
  std::string_view value;  // the value's name in the help; empty for a flag
  std::string_view help;
  bool GlobalOptions::*flag = nullptr;
  std::optional<std::string> GlobalOptions::*text = nullptr;
};

// Options before the command, for every command. A new one: a field in
// GlobalOptions and a line here.
const GlobalOption kGlobalOptions[] = {
    {"--help", "", "show this help and exit", &GlobalOptions::help},
    {"--version", "", "show the version and exit", &GlobalOptions::version},
    {"--store", "DB", "use the registry store DB", nullptr, &GlobalOptions::store},
    {"--root", "DIR", "put the shell folders under DIR", nullptr, &GlobalOptions::root},
    {"--min-rate", "BYTES/SECONDS",
     "end a fetch that gets fewer BYTES a second for SECONDS (default 1024/30; 0 never)",
     nullptr, &GlobalOptions::minRate},
    {"--deadline", "SECONDS", "end a fetch not done in SECONDS (default 300; 0 never)", nullptr,
     &GlobalOptions::deadline},
};

const char kDescription[] =
    "Digests, client records, update manifests and the update road (check,\n"
    "installation record, autorun), for people who maintain products on the\n"
    "client framework.\n";

const char kCommonRules[] =
    "The registry store is ~/.local/state/marrowby/registry.sqlite3 unless --store\n"
    "names another file; it is one SQLite file whenever no command runs. --root DIR\n"
    "puts the desktop (DIR/Desktop), the menus (DIR/.local/share/applications)\n"
    "and the autostart folder (DIR/.config/autostart) under DIR, to try an\n"
    "installation without touching the real desktop; install register makes\n"
    "them when missing, and commands that only read make nothing.\n"
    "A fetch (of a manifest) ends when no data comes for 7 s, when fewer bytes\n"
    "than --min-rate's come over its SECONDS, or at --deadline, the cause named.\n"
    "On Windows the records go to the registry under HKEY_LOCAL_MACHINE (writing\n"
    "there needs an elevated process; a refusal is named with Windows' reason)\n"
    "and the links to the shell's own folders (all users' desktop, start menu and\n"
    "programs menu; the quick launch bar): --store and --root are refused there.\n"
    "\n"
    "Every command also takes --help, and -- to end its options (for a file whose\n"
    "name starts with '-'). Arguments must be valid UTF-8. An output file is\n"
    "replaced whole or not at all (see Output files below).\n";

const char kExitStatus[] =
    "Exit status:\n"
    "  0  done\n"
    "  1  a file could not be read, parsed or written, or output was lost\n"
    "  2  usage error\n"
    "  3  update check, install register: the manifest cannot be fetched\n"
    "  4  update check, install, autorun: the registry store cannot be read or\n"
    "     written (a folder, not a database, read-only); SQLite's reason is named\n"
    "  5  manifest verify and fetch, update check, install register: a damaged\n"
    "     manifest (cut short, an attribute missing, a value its writer never\n"
    "     writes); nothing is verified, compared or recorded\n"
    "  (update check: 0 an update is due, 1 up to date; autorun status: 0 on, 1 off)\n";

std::string Synopsis(const Command& command) {
  std::string line(command.name);
  if (!command.synopsis.empty()) line += " " + std::string(command.synopsis);
  return line;
}

// "  md5 FILE...    print ..." with the summaries in one column.
std::string ListRow(std::string_view left, std::string_view summary) {
  constexpr std::size_t kColumn = 38;
  std::string row = "  " + std::string(left);
  if (row.size() + 2 <= kColumn) {
    row.append(kColumn - row.size(), ' ');
  } else {
    row += "\n" + std::string(kColumn, ' ');
  }
  return row + std::string(summary) + "\n";
}

std::string CommandList(const std::vector<const Command*>& commands) {
  std::string list;
  for (const Command* command : commands) list += ListRow(Synopsis(*command), command->summary);
  return list;
}

// "Usage: PROGRAM NAME SYNOPSIS" and the help; within the whole help the
// command line stands alone.
std::string CommandHelp(std::string_view program, const Command& command, bool alone = true) {
  return (alone ? "Usage: " : "") + std::string(program) + " " + Synopsis(command) + "\n" +
         std::string(command.help);
}

std::string FullHelp(std::string_view program) {
  const auto all = Commands();
  std::string help = "Usage: " + std::string(program) + " [OPTION]... COMMAND [ARG]...\n";
  help += kDescription;
  help += "\nCommands:\n" + CommandList({all.begin(), all.end()});
  help += ListRow("help [COMMAND]", "show this help, or one command's");
  help += "\nOptions, given before the command:\n";
  for (const GlobalOption& option : kGlobalOptions) {
    std::string left(option.name);
    if (!option.value.empty()) left += " " + std::string(option.value);
    help += ListRow(left, option.help);
  }
  help += "\n";
  help += kCommonRules;
  for (const Command* command : all) help += "\n" + CommandHelp(program, *command, false);
  help += "\n";
  help += cli::OutputFilesHelp();
  help += "\n";
  help += kExitStatus;
  return help;
}

// The commands whose names start with the given words, e.g. "record".
std::vector<const Command*> CommandsUnder(std::string_view words) {
  std::vector<const Command*> found;
  for (const Command* command : Commands()) {
    if (command->name == words ||
        (command->name.starts_with(words) && command->name[words.size()] == ' ')) {
      found.push_back(command);
    }
  }
  return found;
}

// The command named by the longest run of leading args, and how many words
// its name took.
const Command* FindCommand(CommandArgs args, std::size_t& words) {
  const Command* best = nullptr;
  std::string name;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) name += ' ';
    name += args[i];
    for (const Command* command : Commands()) {
      if (command->name == name) {
        best = command;
        words = i + 1;
      }
    }
    if (CommandsUnder(name).empty()) break;
  }
  return best;
}

bool AsksForHelp(CommandArgs args) {
  for (const std::string_view arg : args) {
    if (arg == "--") return false;
    if (arg == "--help") return true;
  }
  return false;
}

// "help", "help COMMAND...", or a group of commands named without the last
// word ("record"): the help of what is named.
int ShowHelpFor(ToolContext& context, CommandArgs words, bool asked) {
  std::string name;
  for (const std::string_view word : words) {
    if (word == "--help") continue;
    if (!name.empty()) name += ' ';
    name += word;
  }
  if (name.empty()) {
    context.out << FullHelp(context.program);
    return kDone;
  }
  const std::vector<const Command*> group = CommandsUnder(name);
  if (group.empty()) return context.Usage("unknown command " + cli::Quoted(name));
  if (!asked) {
    std::string names;
    for (const Command* command : group) {
      names += (names.empty() ? "" : ", ") + std::string(command->name.substr(name.size() + 1));
    }
    return context.Usage(cli::Quoted(name) + " needs one of: " + names);
  }
  std::string help;
  if (group.size() > 1) help = "Commands:\n" + CommandList(group);
  for (const Command* command : group) {
    if (!help.empty()) help += "\n";
    help += CommandHelp(context.program, *command);
  }
  context.out << help;
  return kDone;
}

// --min-rate and --deadline become the limits of every fetch; a usage
// problem in words, or empty.
std::string ApplyFetchOptions(const GlobalOptions& globals) {
  FetchLimits limits = DefaultFetchLimits();
  if (globals.minRate) {
    const std::string_view value = *globals.minRate;
    const std::size_t slash = value.find('/');
    const bool zero = value == "0";
    if (zero) {
      limits.floorBytesPerSecond = 0;
    } else if (slash == std::string_view::npos ||
               !platform::ParseWholeNumber(value.substr(0, slash), limits.floorBytesPerSecond) ||
               !platform::ParseWholeNumber(value.substr(slash + 1), limits.floorSeconds) ||
               limits.floorSeconds == 0) {
      return "--min-rate needs BYTES/SECONDS (whole numbers, SECONDS above 0) or 0, not " +
             cli::Quoted(value);
    }
  }
  if (globals.deadline && !platform::ParseWholeNumber(*globals.deadline, limits.deadlineSeconds)) {
    return "--deadline needs a whole number of seconds, not " + cli::Quoted(*globals.deadline);
  }
  SetDefaultFetchLimits(limits);
  return {};
}

int Run(ToolContext& context, std::vector<std::string_view> args) {
  if (const platform::Result<> utf8 = cli::ArgumentsAreUtf8(args); !utf8) {
    return context.Usage(utf8.reason());
  }

  // First pass: the global options, up to the command.
  std::size_t at = 0;
  for (; at < args.size() && args[at].starts_with("--"); ++at) {
    if (args[at] == "--") {
      ++at;
      break;
    }
    const std::string_view arg = args[at];
    const cli::OptionWord word = cli::SplitOption(arg);
    const std::string_view name = word.name;
    const auto option = std::find_if(std::begin(kGlobalOptions), std::end(kGlobalOptions),
                                     [name](const GlobalOption& o) { return o.name == name; });
    if (option == std::end(kGlobalOptions)) {
      return context.Usage("unknown option " + cli::Quoted(arg));
    }
    if (option->flag != nullptr) {
      if (word.value) return context.Usage("option " + std::string(name) + " takes no value");
      context.globals.*option->flag = true;
    } else if (const auto value = cli::OptionValue(word, args, at)) {
      context.globals.*option->text = std::string(*value);
    } else {
      return context.Usage("option " + std::string(name) + " needs " +
                           std::string(option->value));
    }
    // An empty value would quietly mean the real store or desktop.
    if (option->text != nullptr && (context.globals.*option->text)->empty()) {
      return context.Usage("option " + std::string(name) + " needs a non-empty " +
                           std::string(option->value));
    }
  }
  if (const std::string problem = ApplyFetchOptions(context.globals); !problem.empty()) {
    return context.Usage(problem);
  }
  if (context.globals.help) {
    context.out << FullHelp(context.program);
    return kDone;
  }
  if (context.globals.version) {
    context.out << context.program << " " << MARROWBY_VERSION << "\n";
    return kDone;
  }
  const CommandArgs rest = CommandArgs(args).subspan(at);
  if (rest.empty()) return context.Usage("no command given");
  if (rest[0] == "help") return ShowHelpFor(context, rest.subspan(1), true);

  std::size_t words = 0;
  const Command* command = FindCommand(rest, words);
  if (command == nullptr) return ShowHelpFor(context, rest.subspan(0, 1), AsksForHelp(rest));
  const CommandArgs operands = rest.subspan(words);
  if (AsksForHelp(operands)) {
    context.out << CommandHelp(context.program, *command);
    return kDone;
  }
  context.commandName = std::string(command->name);
  if (!ApplyPlaceOptions(context)) return kFailed;
  const int status = command->run(context, operands);
  // libcurl and SQLite are loaded by the first fetch or store access; a
  // command that failed for want of one says which and why.
  if (status != kDone) {
    for (const std::string& why : LateLibraryLoadErrors()) {
      if (!why.empty()) cli::Complain(context.program, why);
    }
  }
  return status;
}

}  // namespace
}  // namespace marrowby::client_tool

int main(int argc, char** argv) {
  using namespace marrowby;
  const ProcessObjects process;  // the framework's process-wide objects, for the whole run
  // UTF-8 on every system (on Windows read again from the wide command
  // line); output goes through cli's console writers, so Chinese shows on a
  // Windows console and stays UTF-8 in a redirected file.
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  client_tool::ToolContext context{
      cli::ProgramName(arguments.empty() ? nullptr : arguments[0].c_str(), "marrowby-client"),
      {}, cli::StandardOutput(), {}};
  std::vector<std::string_view> args(arguments.begin() + (arguments.empty() ? 0 : 1),
                                     arguments.end());
  const int status = client_tool::Run(context, std::move(args));
  return cli::FinishOutput(context.program, status, client_tool::kFailed);
}
