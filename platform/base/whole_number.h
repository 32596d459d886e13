#pragma once
// The one reader of a whole number a person typed (an option's value, a
// batch row's time, a URL's parameter): decimal and nothing else.
#include <charconv>
#include <string_view>
#include <system_error>

namespace marrowby::platform {

// "12" and "-5"; not "", " 1", "+1", "1x" or past the type's range.
template <class Integer>
bool ParseWholeNumber(std::string_view text, Integer& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, out);
  return error == std::errc() && ptr == end;
}

}  // namespace marrowby::platform
