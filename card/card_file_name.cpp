#include "card/card_file_name.h"

#include "platform/base/file_name_characters.h"
#include "platform/base/utf.h"

namespace marrowby {
namespace {

constexpr std::u16string_view kExtension = u".jpg";

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Unicode's Bidi_Control characters: invisible, they reorder what follows, so
// "abc\u202Egpj.exe" shows as "abcexe.jpg". A file name never holds one.
bool IsBidiControl(char16_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Bytes of the longest prefix of utf8 that is at most limit bytes and ends on a
// character boundary.
std::size_t CutAtCharacter(const std::string& utf8, std::size_t limit) {
  if (utf8.size() <= limit) return utf8.size();
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

std::string CardFileName(std::u16string_view firstName, std::u16string_view killText) {
  std::u16string stem;
  stem.reserve(firstName.size() + 1 + killText.size());
  stem.append(firstName);
  stem += u'_';
  stem.append(killText);
  for (char16_t& c : stem) {
    if (!platform::IsAllowedInFileName(c) || IsControl(c) || IsBidiControl(c)) c = u'_';
  }
  if (stem.front() == u'.' || stem.front() == u'-') stem.front() = u'_';

  std::string name = platform::Utf16ToUtf8(stem);
  name.resize(CutAtCharacter(name, kMaxFileNameBytes - kExtension.size()));
  name += platform::Utf16ToUtf8(kExtension);
  return name;
}

}  // namespace marrowby
