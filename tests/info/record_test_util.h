/*
 * Helpers shared by the record tests: builders of raw bytes from hex or UTF-16LE text, and
 * wrappers that turn SerializeBytes and WriteText output into a vector or string cut to exactly
 * what was written.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "info/info.h"

namespace marrowby::test {

inline std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  // Digits are read two at a time; a trailing odd digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

inline std::vector<std::uint8_t> Utf16Le(const std::u16string& text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(std::uint8_t(c));
    bytes.push_back(std::uint8_t(c >> 8));
  }
  return bytes;
}

inline std::vector<std::uint8_t> Serialize(const IInfo& info, bool scramble,
                                           std::uint32_t capacity = kInfoSaveBufferSize) {
  // Allocates the full capacity, then shrinks to the count returned, so a failed serialization
  // yields an empty vector.
  std::vector<std::uint8_t> buffer(capacity);
  buffer.resize(info.SerializeBytes(buffer.data(), capacity, scramble));
  return buffer;
}

inline std::u16string TextOf(const IInfo& info) {
  std::u16string text(8192, u'\0');
  text.resize(info.WriteText(text.data(), std::uint32_t(text.size())));
  return text;
}

}  // namespace marrowby::test
