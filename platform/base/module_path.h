#pragma once
// The running program's own file: where a program finds what ships beside
// it, and what it starts again as a worker.
#include <string>

#include "platform/base/result.h"

namespace marrowby::platform {

// The absolute path of the executable, in UTF-8 (/proc/self/exe on Linux,
// GetModuleFileNameW on Windows, where it may have any length).
Result<std::string> ExecutablePath();

}  // namespace marrowby::platform
