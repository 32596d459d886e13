#include "info/wide_text.h"

#include <limits>

namespace marrowby {

bool IsWSpace16(char16_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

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
  const char16_t* p = text;
  while (IsWSpace16(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') {
    negative = *p == u'-';
    ++p;
  }
  constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
  std::int64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return std::int32_t(-value);
  return value >= kLimit ? std::numeric_limits<std::int32_t>::max() : std::int32_t(value);
}

std::size_t Length16(const char16_t* text) {
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace marrowby
