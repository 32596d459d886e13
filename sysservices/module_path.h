#pragma once
// Where a program file lives, and the reverse character search it uses.
namespace marrowby {

// The directory of the running executable (platform::ExecutablePath), ending
// with the system's separator ('\' on Windows, '/' on Linux), so that a file
// name can be appended directly. buffer holds 260 characters; a path that
// does not fit fails.
bool GetModuleDirectory(char16_t* buffer);

// The last occurrence of ch among the first length characters of text
// (-1: up to its NUL), or null. Nothing before text is examined.
const char16_t* FindLastChar(const char16_t* text, char16_t ch, int length = -1);
char16_t* FindLastChar(char16_t* text, char16_t ch, int length = -1);

}  // namespace marrowby
