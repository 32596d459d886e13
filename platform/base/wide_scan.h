#pragma once
// Reading numbers out of UTF-16 text the way the C runtime's wide functions
// do (iswspace, wcstol): one white-space set and one saturating decimal
// parse for every caller.
#include <cstdint>
#include <string_view>

namespace marrowby::platform {

// The Unicode White_Space set within the BMP: U+0009..U+000D, U+0020,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and
// U+3000 (the ideographic space an IME types).
constexpr bool IsWideSpace(char16_t c) {
  return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// The value of an ASCII decimal digit, or -1.
constexpr int AsciiDigitValue(char16_t c) { return c >= u'0' && c <= u'9' ? c - u'0' : -1; }

// A decimal integer in the manner of wcstol: leading white space skipped,
// one optional '+' or '-', then digits (as `digitValue` reads them, -1 for
// none) up to the first non-digit; the rest is ignored. No digits gives 0;
// values past the int32 range saturate at its limits.
template <class DigitValue>
constexpr std::int32_t ParseSaturatedInt32(std::u16string_view text, DigitValue digitValue) {
  std::size_t i = 0;
  while (i < text.size() && IsWideSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Magnitude capped just past the int32 range so that it cannot overflow.
  constexpr std::int64_t kCap = std::int64_t{INT32_MAX} + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = digitValue(text[i]);
    if (digit < 0) break;
    magnitude = magnitude * 10 + digit;
    if (magnitude > kCap) magnitude = kCap;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);  // -2^31 exactly
}

}  // namespace marrowby::platform
