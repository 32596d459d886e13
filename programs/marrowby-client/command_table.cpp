#include "programs/marrowby-client/command.h"

#include <cstdio>

#include "cli/program.h"

namespace marrowby::client_tool {

std::span<const Command* const> Commands() {
  // A new command: define its Command beside its code, declare it in
  // command.h and list it here.
  static const Command* const commands[] = {
      &kMd5Command,
      &kRecordShowCommand,
      &kRecordPackCommand,
      &kRecordEmbedCommand,
      &kManifestBuildCommand,
      &kManifestVerifyCommand,
      &kManifestFetchCommand,
      &kUpdateCheckCommand,
      &kInstallRegisterCommand,
      &kInstallUnregisterCommand,
      &kAutorunOnCommand,
      &kAutorunOffCommand,
      &kAutorunStatusCommand,
  };
  return commands;
}

int ToolContext::Fail(std::string_view what, std::string_view cause) const {
  Warn(what, cause);
  return kFailed;
}

void ToolContext::Warn(std::string_view what, std::string_view note) const {
  std::string message(what);
  message += ": ";
  message += note;
  cli::Complain(program, message);
}

int ToolContext::Usage(std::string_view problem) const {
  return cli::UsageError(program, commandName.empty() ? std::string(problem)
                                                      : commandName + ": " + std::string(problem));
}

std::optional<std::string> SplitArguments(CommandArgs args, std::initializer_list<Flag> flags,
                                          std::vector<std::string_view>& operands) {
  bool optionsEnded = false;
  for (const std::string_view arg : args) {
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    bool known = false;
    for (const Flag& flag : flags) {
      if (arg == flag.name) {
        *flag.set = true;
        known = true;
      }
    }
    if (!known) return "unknown option " + cli::Quoted(arg);
  }
  return std::nullopt;
}

}  // namespace marrowby::client_tool
