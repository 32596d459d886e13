// marrowby: the desktop generator. --help and --version are answered, and
// a missing display is told, before Qt starts. Then the process-wide
// objects are made in start-up order, the application object among them,
// and torn down in reverse; the dialog runs once and the process ends.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program.h"
#include "process/process_objects.h"
#include "programs/marrowby/marrowby_app.h"
#include "programs/marrowby/startup.h"

int main(int argc, char** argv) {
  char* const argv0 = argc > 0 ? argv[0] : nullptr;
  const std::string program = marrowby::cli::ProgramName(argv0, "marrowby");
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status = marrowby::AnswerCommandLine(program, args)) return *status;
  if (const std::string missing = marrowby::MissingDisplay(); !missing.empty()) {
    marrowby::cli::Complain(program, missing);
    return 1;
  }
  auto guard = std::make_unique<marrowby::QtStartGuard>(program);
  const marrowby::ProcessObjects process([argv0, &guard] {
    auto app = std::make_shared<marrowby::CMarrowbyApp>(argv0);
    guard.reset();  // Qt has its display: its messages go out as usual again
    return app;
  });
  process.Application<marrowby::CMarrowbyApp>()->InitInstance();
  return 0;
}
