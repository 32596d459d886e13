#pragma once
// UTF-16 inside, UTF-8 at the edges (paths, command line, fontconfig, Qt).
// Malformed input never fails: each bad sequence becomes U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace marrowby::platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Units before the terminating NUL; 0 for null.
std::size_t Utf16Length(const char16_t* text);

}  // namespace marrowby::platform
