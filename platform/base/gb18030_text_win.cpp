#include "platform/base/gb18030_text.h"

#include <windows.h>

#include <climits>

namespace marrowby::platform {
namespace {

constexpr UINT kGb18030CodePage = 54936;
// GBK, which every Chinese system has; the fallback where code page 54936
// is missing (Wine): GB18030's two-byte part, without its four-byte forms.
constexpr UINT kGbkCodePage = 936;

// The UTF-16 of the bytes in the code page; false with GetLastError().
bool ToWide(UINT codePage, std::string_view bytes, std::wstring& wide) {
  const int length = int(bytes.size());
  const int wideLength =
      ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (wideLength <= 0) return false;
  wide.assign(std::size_t(wideLength), L'\0');
  return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(),
                               wideLength) == wideLength;
}

}  // namespace

Result<std::string> Gb18030ToUtf8(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  if (bytes.size() > std::size_t(INT_MAX / 4)) return Failure{"the text is too long"};
  std::wstring wide;
  if (!ToWide(kGb18030CodePage, bytes, wide)) {
    if (::GetLastError() == ERROR_NO_UNICODE_TRANSLATION) return Failure{"not GB18030 text"};
    if (!ToWide(kGbkCodePage, bytes, wide)) {
      return Failure{::GetLastError() == ERROR_NO_UNICODE_TRANSLATION
                         ? "not GBK text (this system converts GBK, not all of GB18030)"
                         : "the system cannot convert GB18030 or GBK"};
    }
  }
  const int wideLength = int(wide.size());
  const int utf8Length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return Failure{"the system cannot convert GB18030"};
  std::string out(std::size_t(utf8Length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, out.data(), utf8Length, nullptr,
                        nullptr);
  return out;
}

}  // namespace marrowby::platform
