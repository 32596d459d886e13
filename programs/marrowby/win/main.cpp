// marrowby.exe: the desktop generator on Windows. --help and --version are
// answered before any window opens (on a console or into a redirection).
// Then the process-wide objects are made in start-up order, the
// application object among them; the dialog runs once and the process ends.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program.h"
#include "platform/base/command_line.h"
#include "process/process_objects.h"
#include "programs/marrowby/common/dialog_command_line.h"
#include "programs/marrowby/win/marrowby_app.h"

int main(int argc, char** argv) {
  // UTF-8, read again from the wide command line.
  const std::vector<std::string> arguments = marrowby::platform::CommandLineArguments(argc, argv);
  const std::string program =
      marrowby::cli::ProgramName(arguments.empty() ? nullptr : arguments[0].c_str(), "marrowby");
  const std::vector<std::string_view> args(arguments.begin() + (arguments.empty() ? 0 : 1),
                                           arguments.end());
  if (const auto status = marrowby::AnswerCommandLine(program, args)) return *status;
  const marrowby::ProcessObjects process([] { return std::make_shared<marrowby::CMarrowbyApp>(); });
  process.Application<marrowby::CMarrowbyApp>()->InitInstance();
  return 0;
}
