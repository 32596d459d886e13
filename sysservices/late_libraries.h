#pragma once
// The system libraries the framework loads on first use rather than at
// start-up (on Linux libcurl and SQLite), and why one could not be loaded.
#include <string>
#include <vector>

namespace marrowby {

// One line per library that a call tried and failed to load, naming it and
// the loader's reason; empty when none failed (or none is loaded late, as
// on Windows, where WinINet and the registry are the system's own).
std::vector<std::string> LateLibraryLoadErrors();

}  // namespace marrowby
