#pragma once
// Which characters this system's file names can hold, for code that turns
// free text (a player's name) into a file name.
namespace marrowby::platform {

// Everything but '/' and NUL on POSIX; on Windows none of \ / : * ? " < > |
// either (control characters are the caller's to judge).
bool IsAllowedInFileName(char16_t c);

}  // namespace marrowby::platform
