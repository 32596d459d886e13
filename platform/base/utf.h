#pragma once
// UTF-16 inside, UTF-8 at the edges (paths, command line, fontconfig, Qt).
// Malformed input never fails: each bad sequence becomes U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace marrowby::platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The code point starting at in[i] in cp, and its length in bytes; 0 (and
// U+FFFD in cp) when the bytes there are not a well-formed UTF-8 sequence
// (overlong forms and surrogates included). i must be below in.size().
std::size_t DecodeUtf8(std::string_view in, std::size_t i, char32_t& cp);

// Every byte belongs to a well-formed sequence.
bool IsValidUtf8(std::string_view utf8);

// Units before the terminating NUL; 0 for null.
std::size_t Utf16Length(const char16_t* text);

}  // namespace marrowby::platform
