#include "info/info.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "info/attribute_text.h"
#include "info/wide_text.h"

namespace marrowby {
namespace {

constexpr std::uint8_t kScrambledMagic[4] = {0xFF, 0xFD, 0xFD, 0xFF};
constexpr std::size_t kScrambledHeader = 10;

std::uint32_t LoadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Turns units stored as little-endian byte pairs into host units, in place.
void LittleEndianToHost(char16_t* units, std::size_t count) {
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < count; ++i) units[i] = char16_t((units[i] >> 8) | (units[i] << 8));
  }
}

// The record's text as UTF-16LE at out, at most room characters. Writes in
// place when the host is little-endian and out is aligned for char16_t
// (unsigned char storage may hold char16_t objects), else through a scratch.
std::uint32_t WriteTextLittleEndian(const IInfo& info, std::uint8_t* out, std::uint32_t room) {
  const bool inPlace = std::endian::native == std::endian::little &&
                       reinterpret_cast<std::uintptr_t>(out) % alignof(char16_t) == 0;
  if (inPlace) {
    std::uint32_t n = info.WriteText(reinterpret_cast<char16_t*>(out), room);
    return n > room ? room : n;
  }
  if (room == 0) return 0;
  std::unique_ptr<char16_t[]> scratch(new (std::nothrow) char16_t[room]);
  if (!scratch) return 0;
  std::uint32_t n = info.WriteText(scratch.get(), room);
  if (n > room) n = room;
  for (std::uint32_t i = 0; i < n; ++i) {
    out[2 * i] = std::uint8_t(scratch[i]);
    out[2 * i + 1] = std::uint8_t(scratch[i] >> 8);
  }
  return n;
}

std::uint32_t ScrambleKey(std::uint16_t checksum, std::uint32_t length) {
  return std::uint32_t(checksum) * 65536u + length;
}

unsigned ScramblePasses(std::uint32_t length) { return length % 4 + 3; }

}  // namespace

void IInfo::Release() { delete this; }

std::uint32_t IInfo::GetStyle() const { return style; }
void IInfo::SetStyle(std::uint32_t value) { style = value; }
bool IInfo::HasStyle(std::uint32_t bits) const { return (style & bits) == bits; }
void IInfo::AddStyle(std::uint32_t bits) { style |= bits; }
void IInfo::RemoveStyle(std::uint32_t bits) { style &= ~bits; }

bool IInfo::ParseBytes(const std::uint8_t* bytes, std::size_t count) {
  if (bytes == nullptr) return false;

  if (count >= 4 && std::memcmp(bytes, kScrambledMagic, 4) == 0) {
    // The header's length is checked against the block before anything is
    // read: a damaged or truncated block must not send us past its end.
    if (count < kScrambledHeader) return false;
    const std::uint32_t length = LoadLe32(bytes + 4);
    const std::uint16_t checksum = std::uint16_t(bytes[8] | (bytes[9] << 8));
    if (length == 0 || length > count - kScrambledHeader) return false;

    const std::size_t units = length / 2;
    std::unique_ptr<char16_t[]> body(new (std::nothrow) char16_t[units + 1]);
    if (!body) return false;
    body[units] = 0;
    auto* raw = reinterpret_cast<std::uint8_t*>(body.get());
    std::memcpy(raw, bytes + kScrambledHeader, length);
    UnscrambleInfoBytes(raw, length, ScrambleKey(checksum, length), ScramblePasses(length));
    if (InfoChecksum(0, raw, length) != checksum) return false;
    body[units] = 0;  // an odd length leaves a stray byte in this unit
    LittleEndianToHost(body.get(), units);
    return ParseText(body.get());
  }

  // Plain: a UTF-16LE mark is skipped; any other bytes are read as text from
  // the start. The text ends at its first NUL or at the end of the block.
  const std::size_t start = DetectTextMark(bytes, count) == 2 ? 2 : 0;
  const std::size_t units = (count - start) / 2;
  std::unique_ptr<char16_t[]> text(new (std::nothrow) char16_t[units + 1]);
  if (!text) return false;
  std::memcpy(text.get(), bytes + start, units * 2);
  text[units] = 0;
  LittleEndianToHost(text.get(), units);
  return ParseText(text.get());
}

std::uint32_t IInfo::SerializeBytes(std::uint8_t* buffer, std::uint32_t capacity,
                                    bool scramble) const {
  if (buffer == nullptr) return 0;
  if (scramble) {
    if (capacity < kScrambledHeader) return 0;
    std::memcpy(buffer, kScrambledMagic, 4);
    std::uint8_t* body = buffer + kScrambledHeader;
    const std::uint32_t length =
        2 * WriteTextLittleEndian(*this, body, (capacity - kScrambledHeader) / 2);
    std::memset(buffer + 4, 0, 6);
    if (length == 0) return kScrambledHeader;
    const std::uint16_t checksum = InfoChecksum(0, body, length);
    StoreLe32(buffer + 4, length);
    buffer[8] = std::uint8_t(checksum);
    buffer[9] = std::uint8_t(checksum >> 8);
    ScrambleInfoBytes(body, length, ScrambleKey(checksum, length), ScramblePasses(length));
    return length + kScrambledHeader;
  }
  if (capacity < 2) return 0;
  buffer[0] = 0xFF;
  buffer[1] = 0xFE;
  return 2 + 2 * WriteTextLittleEndian(*this, buffer + 2, (capacity - 2) / 2);
}

bool IInfo::ParseText(const char16_t* text) {
  if (text == nullptr) return false;
  char16_t scratch[64];
  std::int32_t length = 0;
  ReadAttribute(scratch, 64, &length, text, u"style", u'=', u';');
  if (length > 0) {
    const char16_t* digits = scratch[0] == u'#' ? scratch + 1 : scratch;
    style = Wcstoul16(digits, 16);
  }
  return true;
}

std::uint32_t IInfo::WriteText(char16_t* buffer, std::uint32_t room) const {
  if (buffer == nullptr || room == 0 || style == 0) return 0;
  char16_t value[10] = u"#";
  FormatHex8(value + 1, style);
  return std::uint32_t(WriteAttributeLine(buffer, room, u"style", value, 9));
}

}  // namespace marrowby
