#include "platform/base/wide_path.h"

#include <windows.h>

#include <cwchar>

#include "platform/base/utf.h"

namespace marrowby::platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wchar_t is UTF-16");

constexpr std::size_t kShortPathLimit = MAX_PATH - 1;  // without the terminating NUL

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return path;
  full.resize(written);
  return full;
}

}  // namespace

std::wstring WideFromNarrow(std::string_view utf8) {
  const std::u16string utf16 = Utf8ToUtf16(utf8);
  return std::wstring(reinterpret_cast<const wchar_t*>(utf16.data()), utf16.size());
}

std::string NarrowFromWide(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::wstring WidePath(std::string_view utf8) {
  std::wstring path = WideFromNarrow(utf8);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  // Already in the namespace that has no length limit, or short enough.
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\") || path.size() <= kShortPathLimit) {
    return path;
  }
  // "\\?\" turns off Windows' own clean-up of "." and "..", so that is done
  // first by making the path absolute.
  const std::wstring full = FullPath(path);
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace marrowby::platform
