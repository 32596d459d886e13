#pragma once
// The JPEG markers that segmented scans are read and written with, and the
// numbering of restart markers, in one place.
#include <cstddef>
#include <cstdint>

namespace marrowby::jpeg_marker {

inline constexpr std::uint8_t kSOI = 0xD8;
inline constexpr std::uint8_t kEOI = 0xD9;
inline constexpr std::uint8_t kSOS = 0xDA;
inline constexpr std::uint8_t kDQT = 0xDB;
inline constexpr std::uint8_t kDRI = 0xDD;
inline constexpr std::uint8_t kDHT = 0xC4;
inline constexpr std::uint8_t kSOF0 = 0xC0;
inline constexpr std::uint8_t kRST0 = 0xD0;
inline constexpr std::uint8_t kAPP0 = 0xE0;
inline constexpr std::uint8_t kAPP14 = 0xEE;
inline constexpr std::uint8_t kAPP15 = 0xEF;
inline constexpr std::uint8_t kCOM = 0xFE;

// The marker after segment k of a scan of `count` segments: RSTn counting
// 0..7 in turn, EOI after the last.
constexpr std::uint8_t AfterSegment(std::size_t k, std::size_t count) {
  return k + 1 < count ? static_cast<std::uint8_t>(kRST0 + k % 8) : kEOI;
}

// The two bytes of every such marker, RST0..RST7 then EOI, for a writer that
// points into them rather than copying.
inline constexpr std::uint8_t kMarkerBytes[] = {0xFF, 0xD0, 0xFF, 0xD1, 0xFF, 0xD2, 0xFF,
                                               0xD3, 0xFF, 0xD4, 0xFF, 0xD5, 0xFF, 0xD6,
                                               0xFF, 0xD7, 0xFF, kEOI};
constexpr const std::uint8_t* MarkerBytes(std::uint8_t code) {
  return code == kEOI ? kMarkerBytes + 16 : kMarkerBytes + 2 * (code - kRST0);
}

// Writes a frame header's height, then width (big-endian), at `at`.
inline void PutFrameSize(std::uint8_t* at, int width, int height) {
  at[0] = static_cast<std::uint8_t>(height >> 8);
  at[1] = static_cast<std::uint8_t>(height);
  at[2] = static_cast<std::uint8_t>(width >> 8);
  at[3] = static_cast<std::uint8_t>(width);
}

}  // namespace marrowby::jpeg_marker
