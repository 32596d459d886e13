#pragma once
// Little-endian integers in byte buffers of any alignment: the resource
// pack's fields and the segment layouts stored in it.
#include <cstdint>

namespace marrowby::platform {

inline std::uint32_t LoadLittleEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

}  // namespace marrowby::platform
