#pragma once
// The process's environment in UTF-8. Windows keeps it in UTF-16; getenv
// there gives the ANSI code page's rendering, which loses every character
// outside it, so the wide form is read (GetEnvironmentVariableW).
#include <optional>
#include <string>

namespace marrowby::platform {

// The value of the variable `name` (ASCII); none when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

}  // namespace marrowby::platform
