#pragma once
// UTF-16 between our strings and the wide Win32 calls: wchar_t is 16 bits
// on Windows, so the units are the same.
#include <string>
#include <string_view>

namespace marrowby::dialog {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline std::u16string_view Units(const wchar_t* text, std::size_t length) {
  return {reinterpret_cast<const char16_t*>(text), length};
}

}  // namespace marrowby::dialog
