// ReadAttribute on arbitrary text, key and destination capacity. Layout of
// an input: capacity byte, key length byte, the key's units, the text's units
// (UTF-16LE). The destination is exactly as large as the capacity says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "info/attribute_text.h"

namespace {

std::vector<char16_t> Units(const std::uint8_t* p, std::size_t count) {
  std::vector<char16_t> units(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) units[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t capacity = data[0] % 80;
  const std::size_t keyUnits = data[1] % 9;
  data += 2;
  size -= 2;
  if (size < keyUnits * 2) return 0;
  const std::vector<char16_t> key = Units(data, keyUnits);
  data += keyUnits * 2;
  size -= keyUnits * 2;
  const std::vector<char16_t> text = Units(data, size / 2);

  std::vector<char16_t> dest(capacity);
  std::int32_t length = -1;
  const char16_t* next = marrowby::ReadAttribute(dest.data(), capacity, &length, text.data(),
                                                 key.data(), u'=', u';');
  if (next == nullptr) {
    if (capacity != 0) __builtin_trap();
    return 0;
  }
  if (next < text.data() || next >= text.data() + text.size()) __builtin_trap();
  if (length < 0 || std::size_t(length) >= capacity || dest[std::size_t(length)] != 0) {
    __builtin_trap();
  }
  return 0;
}
