/*
 * Converts between UTF-8 and UTF-16 through code points: DecodeUtf8 reads one sequence and the
 * Append helpers write one code point. Utf8ToUtf16 writes U+FFFD for each bad sequence and skips
 * past it. Utf16ToUtf8 does the same for an unpaired surrogate. IsValidUtf8 stops at the first bad
 * sequence.
 */
#include "platform/base/utf.h"

#include <cstdint>

namespace marrowby::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t cp) {
  // Code points above the BMP become a pair: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D
  // and 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(char16_t(cp));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::size_t DecodeUtf8(std::string_view in, std::size_t i, char32_t& cp) {
  const auto lead = std::uint8_t(in[i]);
  int extra = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    cp = kReplacement;
    return 0;
  }
  std::size_t j = i + 1;
  for (int k = 0; k < extra; ++k, ++j) {
    if (j >= in.size() || (std::uint8_t(in[j]) & 0xC0) != 0x80) {
      cp = kReplacement;
      return 0;
    }
    cp = (cp << 6) | (std::uint8_t(in[j]) & 0x3F);
  }
  // Rejects overlong forms (C0 80 gives 0, which is under 0x80), values past U+10FFFF and
  // surrogates.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    cp = kReplacement;
    return 0;
  }
  return j - i;
}

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8(in, i, cp);
    AppendUtf16(out, cp);
    if (length != 0) {
      i += length;
      continue;
    }
    // Resume at the first byte that does not belong to the bad sequence.
    ++i;
    const auto lead = std::uint8_t(in[i - 1]);
    // Uses the same length rule as DecodeUtf8 and skips only continuation bytes the lead could
    // own. So E2 82 41 gives one U+FFFD and then 'A'.
    const int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
    for (int k = 0; k < extra && i < in.size() && (std::uint8_t(in[i]) & 0xC0) == 0x80; ++k) ++i;
  }
  return out;
}

bool IsValidUtf8(std::string_view in) {
  char32_t cp = 0;
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t length = DecodeUtf8(in, i, cp);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  // Three bytes per unit is the most needed: a BMP unit takes up to three, and a surrogate pair
  // takes four bytes for two units.
  out.reserve(in.size() * 3);
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    // A high surrogate followed by a low one forms one code point; for example, D83D DE00 gives
    // U+1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::size_t Utf16Length(const char16_t* text) {
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace marrowby::platform
