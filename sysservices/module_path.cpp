#include "sysservices/module_path.h"

#include <string>

namespace marrowby {

const char16_t* FindLastChar(const char16_t* text, char16_t ch, int length) {
  if (text == nullptr || length == 0 || length < -1) return nullptr;
  std::size_t n = length == -1 ? std::char_traits<char16_t>::length(text) : std::size_t(length);
  while (n > 0) {
    --n;
    if (text[n] == ch) return text + n;
  }
  return nullptr;
}

char16_t* FindLastChar(char16_t* text, char16_t ch, int length) {
  return const_cast<char16_t*>(FindLastChar(static_cast<const char16_t*>(text), ch, length));
}

}  // namespace marrowby
