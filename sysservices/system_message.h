#pragma once
// The system's own sentence for an error code: FormatMessageW's text on
// Windows (a GetLastError or LSTATUS value), strerror's on Linux (an errno
// value). One line, UTF-8, with the number after it, e.g.
// "Access is denied. (error 5)".
#include <string>

namespace marrowby {

std::string SystemMessage(unsigned long code);

}  // namespace marrowby
