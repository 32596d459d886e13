#include "platform/base/gb18030_text.h"

#include <windows.h>

#include <climits>

namespace marrowby::platform {
namespace {

constexpr UINT kGb18030CodePage = 54936;

}  // namespace

Result<std::string> Gb18030ToUtf8(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  if (bytes.size() > std::size_t(INT_MAX / 4)) return Failure{"the text is too long"};
  const int length = int(bytes.size());
  const int wideLength = ::MultiByteToWideChar(kGb18030CodePage, MB_ERR_INVALID_CHARS,
                                               bytes.data(), length, nullptr, 0);
  if (wideLength <= 0) {
    return Failure{::GetLastError() == ERROR_NO_UNICODE_TRANSLATION
                       ? "not GB18030 text"
                       : "the system cannot convert GB18030"};
  }
  std::wstring wide(std::size_t(wideLength), L'\0');
  ::MultiByteToWideChar(kGb18030CodePage, MB_ERR_INVALID_CHARS, bytes.data(), length,
                        wide.data(), wideLength);
  const int utf8Length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return Failure{"the system cannot convert GB18030"};
  std::string out(std::size_t(utf8Length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, out.data(), utf8Length, nullptr,
                        nullptr);
  return out;
}

}  // namespace marrowby::platform
