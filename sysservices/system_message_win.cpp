/*
 * Has FormatMessageW allocate the system's text for a code and owns that buffer until return.
 * Trailing breaks and spaces are trimmed, the text is converted to UTF-8, and "(error N)" is
 * appended. A code with no text gives the number alone.
 */
#include "sysservices/system_message.h"

#include <windows.h>

#include <memory>
#include <string_view>

#include "platform/base/utf.h"

namespace marrowby {
namespace {

// Buffers allocated by FORMAT_MESSAGE_ALLOCATE_BUFFER must be released with LocalFree.
struct LocalFreer {
  void operator()(wchar_t* p) const { LocalFree(p); }
};

}  // namespace

std::string SystemMessage(unsigned long code) {
  wchar_t* raw = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  // Frees the buffer on every return path; a null raw pointer is never passed to the deleter.
  const std::unique_ptr<wchar_t, LocalFreer> owned(raw);
  std::u16string_view text;
  if (n != 0 && raw != nullptr) text = std::u16string_view(reinterpret_cast<char16_t*>(raw), n);
  // The system's sentences end with a line break.
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) {
    text.remove_suffix(1);
  }
  const std::string number = "(error " + std::to_string(code) + ")";
  // For example, code 5 gives "Access is denied. (error 5)"; an unknown code gives "(error 5)"
  // alone.
  return text.empty() ? number : platform::Utf16ToUtf8(text) + " " + number;
}

}  // namespace marrowby
