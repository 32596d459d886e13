#pragma once
// Windows' error codes (GetLastError) as errno values, so that a caller on
// either system reads one kind of cause (and strerror words it). Used by
// the *_win.cpp implementations only.
#include <string>

namespace marrowby::platform {

// The errno value closest to a Windows error code; EIO for one with no
// counterpart.
int ErrnoFromWin32(unsigned long code);

// Sets errno from GetLastError() and returns it.
int ErrnoFromLastError();

// The system's own words for a Windows error code, in UTF-8, without the
// trailing line break ("The system cannot find the file specified.").
std::string Win32Message(unsigned long code);

}  // namespace marrowby::platform
