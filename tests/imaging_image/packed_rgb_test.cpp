/*
 * Checks ToPackedRgb, which turns blue-green-red pixels, with alpha at 32 bits, into a new
 * red-green-blue buffer of width times height times 3 bytes, and returns null for input it
 * refuses.
 */
#include "imaging/packed_rgb.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace marrowby {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies exactly width*height*3 bytes of the result into a vector; a null result becomes an empty
// vector, so a refusal compares equal to {}.
Bytes Packed(const Bytes& source, int width, int height, int bitsPerPixel) {
  const auto rgb = ToPackedRgb(source.data(), width, height, bitsPerPixel);
  if (!rgb) return {};
  return Bytes(rgb.get(), rgb.get() + static_cast<std::size_t>(width) * height * 3);
}

TEST(PackedRgb, SwapsToRedGreenBlueAndDropsAlpha) {
  // B, G, R, A; the second pixel translucent and premultiplied: taken as is.
  const Bytes bgra = {0x30, 0x20, 0x10, 0xFF, 0x08, 0x06, 0x04, 0x40,
                      0x01, 0x02, 0x03, 0x00, 0xFA, 0xFB, 0xFC, 0xFD};
  EXPECT_EQ(Packed(bgra, 2, 2, 32),
            (Bytes{0x10, 0x20, 0x30, 0x04, 0x06, 0x08, 0x03, 0x02, 0x01, 0xFC, 0xFB, 0xFA}));
  // Four by one is the same eight-byte pixel count as two by two, so the output bytes must match
  // too.
  EXPECT_EQ(Packed(bgra, 4, 1, 0), Packed(bgra, 2, 2, 32));  // 0 bpp steps by 4
}

TEST(PackedRgb, StepsByTheSourceDepth) {
  const Bytes bgr = {3, 2, 1, 6, 5, 4};
  // At 24 bits a pixel is three bytes with no alpha to skip: {3,2,1} becomes {1,2,3}.
  EXPECT_EQ(Packed(bgr, 2, 1, 24), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(PackedRgb, RefusesWhatCannotBePacked) {
  const Bytes one = {1, 2, 3, 4};
  EXPECT_EQ(ToPackedRgb(nullptr, 1, 1, 32), nullptr);
  EXPECT_EQ(ToPackedRgb(one.data(), 0, 1, 32), nullptr);
  EXPECT_EQ(ToPackedRgb(one.data(), 1, -1, 32), nullptr);
  EXPECT_EQ(ToPackedRgb(one.data(), 1, 1, 16), nullptr);  // 2-byte steps would over-read
}

}  // namespace
}  // namespace marrowby
