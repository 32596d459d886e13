#pragma once
// Starting another program, without a shell: the file is executed directly
// (searched on PATH when it holds no '/'), with the parameters text as its
// one argument. Nothing in either is interpreted: no word splitting, quoting,
// globbing or variable expansion.
#include <sys/types.h>

namespace marrowby {

// True when the program was started. `show` has no meaning here (there is
// no window state to hand over) and is accepted for the callers' sake.
// With outProcess, the child's process id is stored there and the caller
// owns it (it must reap the child with waitpid). Without it, the child is
// reaped in the background when it ends, so it never lingers as a zombie.
// The launcher never waits for the program.
bool LaunchProgram(const char16_t* file, const char16_t* parameters, bool show,
                   pid_t* outProcess);

}  // namespace marrowby
