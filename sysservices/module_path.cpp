/*
 * Finds the directory of the running executable and provides a reverse character search over
 * UTF-16 text. GetModuleDirectory gets the executable path from the platform layer as UTF-8,
 * converts it to UTF-16 and cuts it just after the last separator. '\' counts as a separator only
 * where file names may not contain it.
 */
#include "sysservices/module_path.h"

#include <algorithm>
#include <string>

#include "platform/base/file_name_characters.h"
#include "platform/base/module_path.h"
#include "platform/base/utf.h"

namespace marrowby {

// A length of 0 or below -1 finds nothing. Example: "a/b/c" with '/' and -1 starts at index 4,
// scans backwards and returns text + 3.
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

bool GetModuleDirectory(char16_t* buffer) {
  constexpr std::size_t kCapacity = 260;
  if (buffer == nullptr) return false;
  buffer[0] = u'\0';
  const platform::Result<std::string> self = platform::ExecutablePath();
  if (!self) return false;
  const std::u16string path = platform::Utf8ToUtf16(self.value());
  // '\\' separates only where no name may hold it (Windows).
  const bool backslashSeparates = !platform::IsAllowedInFileName(u'\\');
  const auto isSeparator = [&](char16_t c) {
    return c == u'/' || (backslashSeparates && c == u'\\');
  };
  // Example: for "/opt/app/bin" the last '/' is at index 8, so length is 9 and "/opt/app/" is
  // copied.
  const auto last = std::find_if(path.rbegin(), path.rend(), isSeparator);
  if (last == path.rend()) return false;
  const std::size_t length = std::size_t(path.rend() - last);  // through the separator
  // 259 characters plus the NUL fill all 260 units of buffer.
  if (length >= kCapacity) return false;  // never used shortened
  std::copy_n(path.begin(), length, buffer);
  buffer[length] = u'\0';
  return true;
}

}  // namespace marrowby
