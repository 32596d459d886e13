// marrowby: the desktop generator. The process-wide objects are made in
// start-up order, the application object among them, and torn down in
// reverse; the dialog runs once and the process ends.
#include <memory>

#include "programs/marrowby/marrowby_app.h"
#include "process/process_objects.h"

int main(int argc, char** argv) {
  char* const program = argc > 0 ? argv[0] : nullptr;
  const marrowby::ProcessObjects process(
      [program] { return std::make_shared<marrowby::CMarrowbyApp>(program); });
  process.Application<marrowby::CMarrowbyApp>()->InitInstance();
  return 0;
}
