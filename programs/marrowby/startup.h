#pragma once
// What marrowby answers before Qt starts: --help and --version need no
// display, and a missing or unreachable display is one line on standard
// error and exit status 1, not Qt's abort (status 134) with its advice to
// reinstall.
#include <string>

#include "programs/marrowby/common/dialog_command_line.h"

namespace marrowby {

// Why there is no display to start on: neither QT_QPA_PLATFORM, DISPLAY nor
// WAYLAND_DISPLAY names one. Empty when there may be one.
std::string MissingDisplay();

// While alive, Qt's warnings are held back; a fatal message (the display
// cannot be opened, no platform plugin) becomes "PROGRAM: cannot start on
// the display: REASON" with the first held warning as the reason (Qt's
// own "could not connect to display :9"), and the process exits with
// status 1. At the end of its life the held warnings go out as usual.
class QtStartGuard {
 public:
  explicit QtStartGuard(std::string program);
  ~QtStartGuard();
  QtStartGuard(const QtStartGuard&) = delete;
  QtStartGuard& operator=(const QtStartGuard&) = delete;
};

}  // namespace marrowby
