#include "sysservices/late_libraries.h"

namespace marrowby {

// WinINet, advapi32 and the shell are linked: nothing is loaded late.
std::vector<std::string> LateLibraryLoadErrors() { return {}; }

}  // namespace marrowby
