/*
 * Small UTF-16 text tools: key/value entries read and written between a separator and a
 * terminator, fixed hex and decimal formatting, spotting a leading text mark, a table-driven
 * 16-bit checksum, a keyed byte scramble with its inverse, and a time-seeded number appended to a
 * URL. ReadAttribute returns where it stopped, so a caller can search again from there. The
 * writers add no NUL and return the units written.
 */
#include "info/attribute_text.h"

#include <array>
#include <cstdlib>
#include <ctime>

#include "info/wide_text.h"

namespace marrowby {
namespace {

const char16_t* FindText(const char16_t* text, const char16_t* key, std::size_t keyLength) {
  for (const char16_t* p = text; *p != 0; ++p) {
    std::size_t i = 0;
    while (i < keyLength && p[i] == key[i]) ++i;
    if (i == keyLength) return p;
  }
  return nullptr;
}

const char16_t* FindChar(const char16_t* text, char16_t c) {
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p == c) return p;
  }
  return nullptr;
}

// Each entry is its index shifted right eight times, xoring the constant whenever the bit shifted
// out is 1. The checksum loop below takes each byte's low bit first to match.
constexpr std::array<std::uint16_t, 256> MakeChecksumTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned x = i;
    for (int bit = 0; bit < 8; ++bit) x = (x >> 1) ^ ((x & 1) ? 0x8005u : 0u);
    table[i] = std::uint16_t(x);
  }
  return table;
}

// Built at compile time rather than on first use: same values, no race.
constexpr std::array<std::uint16_t, 256> kChecksumTable = MakeChecksumTable();

struct KeyBytes {
  explicit KeyBytes(std::uint32_t key)
      : k0(std::uint8_t(key)), k1(std::uint8_t(key >> 8)), k2(std::uint8_t(key >> 16)),
        k3(std::uint8_t(key >> 24)) {}
  std::uint8_t k0, k1, k2, k3;
};

}  // namespace

const char16_t* ReadAttribute(char16_t* dest, std::size_t destCapacity, std::int32_t* outLength,
                              const char16_t* text, const char16_t* key, char16_t separator,
                              char16_t terminator) {
  if (outLength != nullptr) *outLength = 0;
  if (dest == nullptr || destCapacity == 0 || text == nullptr || key == nullptr ||
      separator == 0 || terminator == 0) {
    return nullptr;
  }
  const std::size_t keyLength = Length16(key);
  if (keyLength == 0) return text;

  const char16_t* search = text;
  for (;;) {
    const char16_t* hit = FindText(search, key, keyLength);
    if (hit == nullptr) return search;
    const char16_t* afterKey = hit + keyLength;
    // A hit counts only as a whole key: it must open an entry (at the search position, after a
    // terminator or after whitespace) and be followed by the separator or whitespace. With
    // "a=1;ab=2;" and key "ab", the hit at 4 follows ';' and precedes '=', so the value is "2" and
    // the return points just past the last ';'.
    const bool startsEntry = hit == search || hit[-1] == terminator || IsWSpace16(hit[-1]);
    const bool endsKey = *afterKey == separator || IsWSpace16(*afterKey);
    if (startsEntry && endsKey) {
      const char16_t* sep = FindChar(afterKey, separator);
      // Without both a separator and a later terminator the hit is dropped, and the search resumes
      // after the key.
      const char16_t* term = sep != nullptr ? FindChar(sep + 1, terminator) : nullptr;
      if (term != nullptr) {
        const char16_t* value = sep + 1;
        std::size_t length = std::size_t(term - value);
        if (length > destCapacity - 1) length = destCapacity - 1;
        for (std::size_t i = 0; i < length; ++i) dest[i] = value[i];
        dest[length] = 0;
        if (outLength != nullptr) *outLength = std::int32_t(length);
        return term + 1;
      }
    }
    search = afterKey;
  }
}

std::size_t WriteAttribute(char16_t* buffer, std::size_t room, const char16_t* key,
                           const char16_t* value, std::ptrdiff_t valueLength, char16_t separator,
                           char16_t terminator) {
  if (buffer == nullptr || key == nullptr || value == nullptr || room == 0) return 0;
  const std::size_t keyLength = Length16(key);
  if (keyLength == 0) return 0;
  const std::size_t length = valueLength < 0 ? Length16(value) : std::size_t(valueLength);
  // The entry is key, separator, value, terminator, with no NUL. Key "w" and value "12" need room
  // 5 and give "w=12;".
  if (room < keyLength + length + 2) return 0;
  char16_t* p = buffer;
  for (std::size_t i = 0; i < keyLength; ++i) *p++ = key[i];
  *p++ = separator;
  for (std::size_t i = 0; i < length; ++i) *p++ = value[i];
  *p++ = terminator;
  return keyLength + length + 2;
}

std::size_t WriteAttributeLine(char16_t* buffer, std::size_t room, const char16_t* key,
                               const char16_t* value, std::ptrdiff_t valueLength) {
  // The line end is reserved up front so the entry and its CR LF never
  // overrun the room.
  if (buffer == nullptr || room < 2) return 0;
  // With room 7, the entry gets 5 units, so "w=12;" and CR LF fill exactly 7, with no NUL.
  const std::size_t written = WriteAttribute(buffer, room - 2, key, value, valueLength, u'=', u';');
  buffer[written] = u'\r';
  buffer[written + 1] = u'\n';
  return written + 2;
}

std::size_t FormatHex8(char16_t* out, std::uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Always 8 digits, most significant first and zero-padded: 0x1F gives "0000001F". `out` needs 9
  // units.
  for (int i = 7; i >= 0; --i, value >>= 4) out[i] = char16_t(kDigits[value & 0xF]);
  out[8] = 0;
  return 8;
}

std::size_t FormatDecimal(char16_t* out, std::int32_t value) {
  char16_t digits[11];
  std::size_t n = 0;
  // Negating in unsigned arithmetic keeps INT32_MIN's magnitude exact. Its 10 digits fit
  // digits[11], and `out` needs up to 12 units with sign and NUL. -305 gives "-305" and returns 4.
  std::uint32_t magnitude = value < 0 ? 0u - std::uint32_t(value) : std::uint32_t(value);
  do {
    digits[n++] = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t at = 0;
  if (value < 0) out[at++] = u'-';
  while (n > 0) out[at++] = digits[--n];
  out[at] = 0;
  return at;
}

int DetectTextMark(const std::uint8_t* bytes, std::size_t count) {
  if (bytes == nullptr) return 0;
  auto starts = [&](std::initializer_list<std::uint8_t> mark) {
    if (count < mark.size()) return false;
    std::size_t i = 0;
    for (std::uint8_t b : mark) {
      if (bytes[i++] != b) return false;
    }
    return true;
  };
  if (starts({0xEF, 0xBB, 0xBF})) return 1;
  // The four-byte mark is tested before the two-byte mark it begins with, or it would be reported
  // as 2.
  if (starts({0xFF, 0xFE, 0x00, 0x00})) return 4;
  if (starts({0x00, 0x00, 0xFE, 0xFF})) return 5;
  if (starts({0xFF, 0xFE})) return 2;
  if (starts({0xFE, 0xFF})) return 3;
  return 0;
}

std::uint16_t InfoChecksum(std::uint16_t seed, const std::uint8_t* bytes, std::size_t count) {
  if (bytes == nullptr || count == 0) return seed;
  // Complementing on entry and exit means feeding a result back as the seed continues the same
  // checksum over the next bytes. Empty input returns the seed unchanged.
  std::uint16_t r = std::uint16_t(~seed);
  for (std::size_t i = 0; i < count; ++i) {
    r = std::uint16_t((r >> 8) ^ kChecksumTable[(r ^ bytes[i]) & 0xFF]);
  }
  return std::uint16_t(~r);
}

bool ScrambleInfoBytes(std::uint8_t* b, std::size_t n, std::uint32_t key, unsigned passes) {
  if (b == nullptr || n == 0 || passes == 0) return false;
  const KeyBytes k(key);
  for (unsigned pass = 0; pass < passes; ++pass) {
    // Each pass puts k2 into the first byte, then runs a forward chain that adds each already
    // changed byte to the next and xors k0. It then puts k3 into the last byte and runs a backward
    // chain with k1.
    b[0] ^= k.k2;
    for (std::size_t i = 1; i < n; ++i) b[i] = std::uint8_t((b[i - 1] + b[i]) ^ k.k0);
    b[n - 1] ^= k.k3;
    for (std::size_t i = n - 1; i-- > 0;) b[i] = std::uint8_t((b[i + 1] + b[i]) ^ k.k1);
  }
  return true;
}

bool UnscrambleInfoBytes(std::uint8_t* b, std::size_t n, std::uint32_t key, unsigned passes) {
  if (b == nullptr || n == 0 || passes == 0) return false;
  const KeyBytes k(key);
  for (unsigned pass = 0; pass < passes; ++pass) {
    // The steps run in the scramble's reverse order. The backward chain is undone front to back
    // while b[i + 1] still holds its scrambled value, and the forward chain is undone back to
    // front.
    for (std::size_t i = 0; i + 1 < n; ++i) b[i] = std::uint8_t((b[i] ^ k.k1) - b[i + 1]);
    b[n - 1] ^= k.k3;
    for (std::size_t i = n - 1; i > 0; --i) b[i] = std::uint8_t((b[i] ^ k.k0) - b[i - 1]);
    b[0] ^= k.k2;
  }
  return true;
}

bool AppendCacheBuster(const char16_t* url, char16_t* dest, std::size_t destCapacity) {
  if (url == nullptr || dest == nullptr) return false;
  std::srand(unsigned(std::time(nullptr)));
  // Kept to 15 bits, the range the suffix was designed for (at most five
  // digits), whatever the C library's RAND_MAX.
  const int number = std::rand() & 0x7FFF;
  char16_t suffix[24] = u"?ts=800";
  // Seven units of fixed text come first, then at most five digits: 42 gives "?ts=80042", length
  // 9.
  const std::size_t suffixLength = 7 + FormatDecimal(suffix + 7, number);
  const std::size_t urlLength = Length16(url);
  if (urlLength + suffixLength + 1 > destCapacity) return false;
  // url may share storage with dest only at the same start; copy forwards.
  for (std::size_t i = 0; i < urlLength; ++i) dest[i] = url[i];
  for (std::size_t i = 0; i <= suffixLength; ++i) dest[urlLength + i] = suffix[i];
  return true;
}

}  // namespace marrowby
