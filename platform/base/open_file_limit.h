#pragma once
// How many files and sockets a process may hold open at once.
namespace marrowby::platform {

// Raises the soft limit to the hard limit, when it is lower; quietly leaves
// it when it cannot.
void RaiseOpenFileLimit();

}  // namespace marrowby::platform
