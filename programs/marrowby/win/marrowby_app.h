#pragma once
// The application object: shows the generator dialog modally and ends when
// it closes. Reads no command line, environment or settings of its own.
// (No windows.h here: main() also includes the process objects, whose
// platform stand-ins share names with its macros.)
namespace marrowby {

class CMarrowbyApp {
 public:
  // Runs the dialog; false, as the process ends when the dialog closes.
  bool InitInstance();
};

}  // namespace marrowby
