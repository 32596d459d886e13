#include "info/wide_text.h"

#include "platform/base/wide_scan.h"

namespace marrowby {

bool IsWSpace16(char16_t c) { return platform::IsWideSpace(c); }

namespace {

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

}  // namespace

std::uint32_t Wcstoul16(const char16_t* text, int base, const char16_t** end) {
  if (end != nullptr) *end = text;
  if (text == nullptr || base < 0 || base == 1 || base > 36) return 0;
  const char16_t* p = text;
  while (IsWSpace16(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') {
    negative = *p == u'-';
    ++p;
  }
  // "0x" counts as a prefix only when a hex digit follows; otherwise the
  // '0' alone is the number.
  const bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16;
  if (base == 0) base = hexPrefix ? 16 : (p[0] == u'0' ? 8 : 10);
  if (base == 16 && hexPrefix) p += 2;

  const char16_t* digits = p;
  std::uint64_t value = 0;
  bool overflow = false;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    value = value * std::uint64_t(base) + std::uint64_t(d);
    if (value > 0xFFFFFFFFull) {
      overflow = true;
      value = 0xFFFFFFFFull;
    }
  }
  if (p == digits) return 0;
  if (end != nullptr) *end = p;
  if (overflow) return 0xFFFFFFFFu;
  const auto result = std::uint32_t(value);
  return negative ? std::uint32_t(0u - result) : result;
}

std::int32_t Wtoi16(const char16_t* text) {
  if (text == nullptr) return 0;
  // Only the number's own characters: a manifest hands in a pointer into its
  // whole text, and measuring the rest of it for every value was quadratic.
  std::size_t n = 0;
  while (text[n] != 0 && (platform::IsWideSpace(text[n]) || text[n] == u'+' || text[n] == u'-' ||
                          platform::AsciiDigitValue(text[n]) >= 0)) {
    ++n;
  }
  return platform::ParseSaturatedInt32(std::u16string_view(text, n), platform::AsciiDigitValue);
}

std::size_t Length16(const char16_t* text) {
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace marrowby
