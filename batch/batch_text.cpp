#include "batch/batch_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "cli/program.h"
#include "cli/translation.h"
#include "platform/base/gb18030_text.h"
#include "platform/base/utf.h"

namespace marrowby {
namespace {

using cli::Fill;
using cli::Tr;


bool StartsWith(std::string_view bytes, std::string_view head) { return bytes.starts_with(head); }

// ---- what bytes that are no text look like

bool LooksLikeUtf16WithoutMark(std::string_view bytes) {
  // ASCII in UTF-16 has a zero byte in every other place.
  const std::size_t n = std::min<std::size_t>(bytes.size(), 4096) & ~std::size_t(1);
  if (n < 4) return false;
  std::size_t evenZeros = 0, oddZeros = 0;
  for (std::size_t i = 0; i < n; i += 2) {
    evenZeros += bytes[i] == '\0';
    oddZeros += bytes[i + 1] == '\0';
  }
  const std::size_t pairs = n / 2;
  return std::max(evenZeros, oddZeros) * 2 > pairs && std::min(evenZeros, oddZeros) * 8 < pairs;
}

bool LooksBinary(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 4096);
  std::size_t controls = 0;
  for (const char c : head) {
    const auto byte = std::uint8_t(c);
    if (byte == 0) return true;
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') ++controls;
  }
  return controls * 20 > head.size();
}

// What the bytes look like when they are no sheet's text, and how to save
// one, in a sentence; empty for bytes that may well be text.
std::string WhatItLooksLike(std::string_view bytes) {
  std::string looks;
  if (StartsWith(bytes, "\xFF\xD8\xFF")) looks = Tr("a picture (JPEG)");
  else if (StartsWith(bytes, "\x89PNG\r\n\x1A\n")) looks = Tr("a picture (PNG)");
  else if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) looks = Tr("a picture (GIF)");
  else if (StartsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") looks = Tr("a picture (WebP)");
  else if (StartsWith(bytes, "PK\x03\x04")) looks = Tr("a zip archive, such as an .xlsx workbook");
  else if (StartsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) looks = Tr("an .xls workbook");
  else if (StartsWith(bytes, "%PDF-")) looks = Tr("a PDF document");
  else if (LooksLikeUtf16WithoutMark(bytes)) {
    return Tr("this looks like UTF-16 text without a byte-order mark, whose encoding cannot be "
              "told for sure; save the sheet as CSV UTF-8 (or as Unicode text, which has the "
              "mark)");
  } else if (LooksBinary(bytes)) looks = Tr("binary data");
  if (looks.empty()) return {};
  return Fill(Tr("this looks like {0}, not a CSV or JSON Lines file; save the sheet as CSV UTF-8"),
              {looks});
}

// ---- UTF-16 with a byte-order mark

platform::Result<std::string> FromUtf16(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) {
    return platform::Failure{Tr("the file is UTF-16 (it starts with a byte-order mark) but ends "
                                "inside a character; save the sheet as CSV UTF-8")};
  }
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = std::uint8_t(bytes[2 * i]);
    const auto second = std::uint8_t(bytes[2 * i + 1]);
    units[i] = bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
  }
  return platform::Utf16ToUtf8(units);
}

// ---- UTF-8 by accident

// The script of a code point of the two-byte UTF-8 range, as far as telling
// a name's letters apart needs; 0 for marks and symbols that go with any.
int ScriptOf(char32_t cp) {
  if (cp >= 0x300 && cp < 0x370) return 0;  // combining marks
  if (cp == 0xD7 || cp == 0xF7) return 1;   // × and ÷ are no letters of a name
  if (cp < 0x250) return 2;                 // Latin-1 and Latin Extended
  if (cp < 0x2B0) return 2;                 // IPA: Latin letters
  if (cp < 0x300) return 3;                 // spacing modifiers
  if (cp < 0x400) return 4;                 // Greek, Coptic
  if (cp < 0x530) return 5;                 // Cyrillic
  if (cp < 0x590) return 6;                 // Armenian
  if (cp < 0x600) return 7;                 // Hebrew
  if (cp < 0x700 || (cp >= 0x750 && cp < 0x780)) return 8;  // Arabic
  if (cp < 0x750) return 9;                 // Syriac
  if (cp < 0x7C0) return 10;                // Thaana
  return 11;                                // NKo
}

bool IsCjk(char32_t cp) {
  return (cp >= 0x3000 && cp < 0x3100) ||    // CJK punctuation, kana
         (cp >= 0x3400 && cp < 0x4DC0) ||    // extension A
         (cp >= 0x4E00 && cp < 0xA000) ||    // unified ideographs
         (cp >= 0xF900 && cp < 0xFB00) ||    // compatibility ideographs
         (cp >= 0xFF00 && cp < 0xFFF0) ||    // full-width forms
         (cp >= 0x20000 && cp < 0x30000) ||  // extensions B and on
         cp == 0xB7 || (cp >= 0x2010 && cp < 0x2070);  // · and the quotes GBK has
}

// Whether most non-ASCII words (runs) of text that can be judged mix
// scripts. Runs holding a code point past U+07FF are real UTF-8 and are
// not judged, nor are runs of a single letter.
bool WordsMixScripts(std::string_view text) {
  std::size_t judged = 0, mixed = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::uint8_t(text[i]) < 0x80) {
      ++i;
      continue;
    }
    int first = 0, letters = 0;
    bool mixes = false, wide = false;
    while (i < text.size() && std::uint8_t(text[i]) >= 0x80) {
      char32_t cp = 0;
      const std::size_t length = platform::DecodeUtf8(text, i, cp);
      i += std::max<std::size_t>(length, 1);
      if (cp >= 0x800) {
        wide = true;
        continue;
      }
      const int script = ScriptOf(cp);
      if (script == 0) continue;
      ++letters;
      if (first == 0) first = script;
      else if (script != first) mixes = true;
    }
    if (wide || letters < 2) continue;
    ++judged;
    mixed += mixes ? 1 : 0;
  }
  return judged > 0 && mixed * 2 > judged;
}

// At least nine in ten of the text's non-ASCII code points are CJK.
bool MostlyCjk(std::string_view text) {
  std::size_t nonAscii = 0, cjk = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t length = platform::DecodeUtf8(text, i, cp);
    i += std::max<std::size_t>(length, 1);
    if (cp < 0x80) continue;
    ++nonAscii;
    cjk += IsCjk(cp) ? 1 : 0;
  }
  return nonAscii > 0 && cjk * 10 >= nonAscii * 9;
}

std::string Excerpt(std::string_view text) {
  // The first non-ASCII word, as a person would see it.
  const auto begin = std::find_if(text.begin(), text.end(),
                                  [](char c) { return std::uint8_t(c) >= 0x80; });
  const auto end = std::find_if(begin, text.end(), [](char c) {
    return std::uint8_t(c) < 0x80;
  });
  return std::string(begin, end);
}

}  // namespace

std::optional<BatchEncoding> BatchEncodingNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "utf-8" || lower == "utf8") return BatchEncoding::Utf8;
  if (lower == "gb18030" || lower == "gbk" || lower == "gb2312" || lower == "cp936") {
    return BatchEncoding::Gb18030;
  }
  return std::nullopt;
}

platform::Result<BatchText> DecodeBatchText(std::string_view bytes, BatchEncoding encoding) {
  // A byte-order mark says what the file is, whatever was asked.
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return BatchText{std::string(bytes.substr(3)), {}};
  if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
    platform::Result<std::string> text = FromUtf16(bytes.substr(2), bytes[0] == '\xFE');
    if (!text) return platform::Failure{text.reason()};
    return BatchText{std::move(text).value(), {}};
  }
  if (std::string looks = WhatItLooksLike(bytes); !looks.empty()) {
    return platform::Failure{std::move(looks)};
  }

  if (encoding == BatchEncoding::Utf8) return BatchText{std::string(bytes), {}};
  if (encoding == BatchEncoding::Gb18030) {
    platform::Result<std::string> text = platform::Gb18030ToUtf8(bytes);
    if (!text) return platform::Failure{Fill(Tr("not GB18030 text ({0})"), {text.reason()})};
    return BatchText{std::move(text).value(), {}};
  }

  const bool utf8 = platform::IsValidUtf8(bytes);
  if (utf8 && std::all_of(bytes.begin(), bytes.end(),
                          [](char c) { return std::uint8_t(c) < 0x80; })) {
    return BatchText{std::string(bytes), {}};
  }
  platform::Result<std::string> gb = platform::Gb18030ToUtf8(bytes);
  if (!utf8) {
    // Kept as it is: its rows that are not UTF-8 fail one by one.
    if (!gb) return BatchText{std::string(bytes), {}};
    return BatchText{std::move(gb).value(),
                     Tr("not UTF-8, so read as GB18030 (GBK)")};
  }
  if (gb && MostlyCjk(gb.value()) && WordsMixScripts(bytes)) {
    std::string notice =
        Fill(Tr("read as GB18030 (GBK): as UTF-8 its text would be letters of unrelated scripts "
                "({0} for {1}); --encoding utf-8 reads it as UTF-8"),
             {cli::Quoted(Excerpt(bytes)), cli::Quoted(Excerpt(gb.value()))});
    return BatchText{std::move(gb).value(), std::move(notice)};
  }
  return BatchText{std::string(bytes), {}};
}

}  // namespace marrowby
