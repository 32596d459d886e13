#pragma once
// The commands of marrowby-client. Each is one entry of the table in
// command_table.cpp: the words that select it, its operands, a one-line
// summary, its full help and the function that runs it. main.cpp parses the
// global options, dispatches, prints help and checks the output at exit.
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/checked_output.h"

namespace marrowby::client_tool {

// Exit statuses every command shares; a command's help names any of its own.
constexpr int kDone = 0;
constexpr int kFailed = 1;  // a file could not be read, parsed or written
constexpr int kUsage = 2;
constexpr int kNotFetched = 3;   // update check, install register: no manifest
constexpr int kStoreFailed = 4;  // the registry store cannot be read or written
constexpr int kDamagedManifest = 5;  // a manifest that is not whole, read from a file or a URL

// Options given before the command, for every command (see kGlobalOptions in
// main.cpp, which parses them in a first pass).
struct GlobalOptions {
  bool help = false;
  bool version = false;
  std::optional<std::string> store;  // --store DB: the registry store's file
  std::optional<std::string> root;   // --root DIR: the shell folders under DIR
  std::optional<std::string> minRate;   // --min-rate BYTES/SECONDS: the fetches' floor
  std::optional<std::string> deadline;  // --deadline SECONDS: the longest a fetch takes
};

struct ToolContext {
  std::string program;
  GlobalOptions globals;
  cli::CheckedOutput& out;
  std::string commandName;  // for messages: "record pack"

  // "PROGRAM: WHAT: CAUSE" on stderr; returns kFailed.
  int Fail(std::string_view what, std::string_view cause) const;
  // "PROGRAM: WHAT: NOTE" on stderr, for a warning that does not fail.
  void Warn(std::string_view what, std::string_view note) const;
  // A usage error in one line and where to find help; returns kUsage.
  int Usage(std::string_view problem) const;
};

// Applies --store and --root before a command runs (update_commands.cpp);
// nothing is made on disk. False, having said why, where the system has no
// such place.
bool ApplyPlaceOptions(const ToolContext& context);

// The folders the launchers go to under --root, made when missing, as a
// desktop has them: only a command that writes launchers calls it. False,
// having said why, when they cannot be made.
bool MakeRootFolders(const ToolContext& context);

using CommandArgs = std::span<const std::string_view>;

struct Command {
  std::string_view name;      // "md5", "record pack": the words that select it
  std::string_view synopsis;  // what follows the name: "[--scramble] TEXT_FILE OUT_FILE"
  std::string_view summary;   // one line, lower case, no full stop
  std::string_view help;      // paragraphs, each line indented by two spaces
  int (*run)(ToolContext& context, CommandArgs args);  // args follow the name
};

// Every command, in the order the help lists them.
std::span<const Command* const> Commands();

// A command's flags and operands. "--" ends the options, "-" is an operand,
// and any other word starting with '-' must be one of flags. On an unknown
// option the message for a usage error is returned.
struct Flag {
  std::string_view name;
  bool* set;
};
std::optional<std::string> SplitArguments(CommandArgs args, std::initializer_list<Flag> flags,
                                          std::vector<std::string_view>& operands);

// The command objects, defined beside their code.
extern const Command kMd5Command;
extern const Command kRecordShowCommand;
extern const Command kRecordPackCommand;
extern const Command kRecordEmbedCommand;
extern const Command kManifestBuildCommand;
extern const Command kManifestVerifyCommand;
extern const Command kManifestFetchCommand;
extern const Command kUpdateCheckCommand;
extern const Command kInstallRegisterCommand;
extern const Command kInstallUnregisterCommand;
extern const Command kAutorunOnCommand;
extern const Command kAutorunOffCommand;
extern const Command kAutorunStatusCommand;

}  // namespace marrowby::client_tool
