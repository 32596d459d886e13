#pragma once
// C stdio streams on a UTF-8 path, for readers written against FILE*: on
// Windows the path is opened wide (_wfopen), so a name outside the ANSI
// code page opens the file it names.
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace marrowby::platform {

// fopen(path, mode); null with errno on a failure.
std::FILE* OpenStdioFile(std::string_view utf8Path, const char* mode);

// The stream's length in bytes (64-bit on both systems), its position left
// as it was; -1 when it cannot be told (pipes, terminals).
std::int64_t StdioFileLength(std::FILE* stream);

}  // namespace marrowby::platform
