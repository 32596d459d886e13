#pragma once
// Starting another program. On Linux without a shell: the file is executed
// directly (searched on PATH when it holds no '/'), with the parameters text
// as its one argument; nothing in either is interpreted (no word splitting,
// quoting, globbing or variable expansion). On Windows through
// ShellExecuteExW, verb "open", with the parameters as the command line's
// argument text, and no error dialog of the shell's own.
#include <cstddef>

#if defined(_WIN32)
namespace marrowby {
using LaunchedProcess = void*;  // a process HANDLE
}  // namespace marrowby
#else
#include <sys/types.h>
namespace marrowby {
using LaunchedProcess = pid_t;
}  // namespace marrowby
#endif

namespace marrowby {

// True when the program was started. `show` picks SW_SHOWNORMAL or SW_HIDE
// on Windows and has no meaning on Linux (no window state to hand over).
// With outProcess, the child is stored there and the caller owns it: on
// Linux its process id (reap it with waitpid), on Windows its process handle
// (close it; null when the shell started no new process). Without it, the
// Linux child is reaped in the background when it ends, so it never lingers
// as a zombie, and the Windows handle is closed at once.
// The launcher never waits for the program.
bool LaunchProgram(const char16_t* file, const char16_t* parameters, bool show,
                   LaunchedProcess* outProcess);

// The form of path that LaunchProgram starts as that very file, never one
// found on a search path: on Linux "./" before a path without '/', on
// Windows the full path (GetFullPathNameW, from the current folder as the
// existence check saw it). Written to out (capacity characters, terminated);
// false when it does not fit.
bool PathForLaunch(const char16_t* path, char16_t* out, std::size_t capacity);

}  // namespace marrowby
