// The renderer's hand-written pixel passes, pixel for pixel.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "surface.h"

namespace marrowby {
namespace {

using test::Surface;
using test::Words;

// The blend of colour over pixel, written out independently of the code:
// (p * (255 - a) + k * a) / 256 per colour byte, alpha kept.
std::uint32_t Blended(std::uint32_t pixel, std::uint32_t colour) {
  const std::uint32_t a = colour >> 24;
  std::uint32_t out = pixel & 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t p = (pixel >> shift) & 0xFF, k = (colour >> shift) & 0xFF;
    out |= ((p * (255 - a) + k * a) / 256) << shift;
  }
  return out;
}

// The expected picture: `pixel` everywhere, blended inside [l, r) x [t, b).
Words Expected(int width, int height, std::uint32_t pixel, std::uint32_t colour, int l, int t,
               int r, int b) {
  Words words(static_cast<std::size_t>(width) * height, pixel);
  for (int y = t; y < b; ++y) {
    for (int x = l; x < r; ++x) words[y * width + x] = Blended(pixel, colour);
  }
  return words;
}

TEST(TintSurface, BlendsByDividingBy256) {
  struct Case {
    std::uint32_t pixel, colour, expected;
  };
  const Case cases[] = {
      {0xFF000000, 0x80FF0000, 0xFF7F0000},  // red at 0x80 over black: red 0x7F
      {0x12FFFFFF, 0xFFFFFFFF, 0x12FEFEFE},  // full white over white is 254; alpha kept
      {0xFF000000, 0xFF0000FF, 0xFF0000FE},
      {0x80336699, 0x00FF00FF, 0x80336699},  // alpha 0: nothing changes
  };
  for (const Case& c : cases) {
    Surface s(2, 1, c.pixel);
    s.render->TintSurface(c.colour, 0);
    EXPECT_EQ(s.Pixels(), Words(2, c.expected)) << std::hex << c.pixel << " + " << c.colour;
  }
}

// Every byte value under a spread of colours and alphas, against the
// formula written out per byte: the blend packs two channels per multiply.
TEST(TintSurface, MatchesThePerByteFormulaForEveryByteValue) {
  for (std::uint32_t colour : {0x01FFFFFFu, 0x7F00FF5Au, 0x80FF00FFu, 0xFE123456u, 0xFFFFFFFFu,
                               0xFF000000u, 0x405A5A5Au}) {
    Surface s(256, 1, 0);
    for (std::uint32_t i = 0; i < 256; ++i)
      s.At(i, 0) = (255 - i) << 24 | i << 16 | (255 - i) << 8 | i;
    const Words before = s.Pixels();
    s.render->TintSurface(colour, 0);
    for (std::uint32_t i = 0; i < 256; ++i) {
      ASSERT_EQ(s.At(i, 0), Blended(before[i], colour))
          << std::hex << colour << " over " << before[i];
    }
  }
}

TEST(TintSurface, MarginLeavesABorderOrDoesNothing) {
  const std::uint32_t pixel = 0xFF204060, colour = 0x80FFFFFF;
  struct Case {
    int width, height, margin;
    int l, t, r, b;  // blended area
  };
  const Case cases[] = {
      {4, 4, 1, 1, 1, 3, 3},       {5, 3, 1, 1, 1, 4, 2},
      {4, 4, 2, 0, 0, 0, 0},                                // 2m equals the size: nothing
      {15, 20, 10, 0, 0, 0, 0},                             // wider than a 15-pixel surface allows
      {3, 3, INT_MAX, 0, 0, 0, 0}, {3, 3, -2, 0, 0, 3, 3},  // a negative margin counts as none
  };
  for (const Case& c : cases) {
    Surface s(c.width, c.height, pixel);
    s.render->TintSurface(colour, c.margin);
    EXPECT_EQ(s.Pixels(), Expected(c.width, c.height, pixel, colour, c.l, c.t, c.r, c.b))
        << c.width << "x" << c.height << " margin " << c.margin;
  }
}

TEST(FillRectBlend, ClipsToTheSurface) {
  const std::uint32_t pixel = 0xFF102030, colour = 0xC0F0E0D0;
  struct Case {
    const char* name;
    platform::RECT rect;
    int l, t, r, b;  // blended area
  };
  const Case cases[] = {
      {"inside", {1, 1, 3, 4}, 1, 1, 3, 4},
      {"top-left overhang", {-5, -5, 3, 3}, 0, 0, 3, 3},
      {"bottom-right overhang", {4, 3, 60, 70}, 4, 3, 6, 5},
      {"the whole int range", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, 0, 6, 5},
      {"wholly left", {-10, 0, -2, 5}, 0, 0, 0, 0},
      {"wholly below", {0, 9, 6, 12}, 0, 0, 0, 0},
      {"touching the right edge", {6, 0, 9, 5}, 0, 0, 0, 0},
      {"empty", {2, 2, 2, 4}, 0, 0, 0, 0},
      // Inverted edges that still meet the surface are put in order.
      {"inverted", {4, 3, 2, 1}, 2, 1, 4, 3},
      {"inverted past the surface", {30, 0, -5, 5}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Surface s(6, 5, pixel);
    s.render->FillRectBlend(c.rect, colour);
    EXPECT_EQ(s.Pixels(), Expected(6, 5, pixel, colour, c.l, c.t, c.r, c.b)) << c.name;
  }
  Surface s(6, 5, pixel);
  s.render->FillRectBlend({0, 0, 6, 5}, 0x00FFFFFF);
  EXPECT_EQ(s.Pixels(), Words(30, pixel)) << "alpha 0 changes nothing";
}

TEST(Grayscale, AveragesColourBytesAndKeepsAlpha) {
  struct Case {
    std::uint32_t pixel, expected;
  };
  const Case cases[] = {
      {0x801F140A, 0x80141414},  // red 31, green 20, blue 10 -> 20
      {0xFFFFFFFE, 0xFFFEFEFE},  // 764 / 3 rounds down
      {0x00000000, 0x00000000},
  };
  for (const Case& c : cases) {
    Surface s(3, 2, c.pixel);
    s.render->Grayscale();
    EXPECT_EQ(s.Pixels(), Words(6, c.expected)) << std::hex << c.pixel;
  }
}

TEST(CopyPixels, CopiesTheOverlapAtTheTopLeft) {
  const std::uint32_t block[] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
  Surface s(4, 4, 0xFF000000);
  s.render->CopyPixels(block, 2, 2, false);
  Words expected(16, 0xFF000000);
  expected[0] = block[0];
  expected[1] = block[1];
  expected[4] = block[2];
  expected[5] = block[3];
  EXPECT_EQ(s.Pixels(), expected);

  // A block larger than the surface: rows stay 3 words apart in the block.
  const std::uint32_t wide[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Surface small(2, 2, 0);
  small.render->CopyPixels(wide, 3, 3, false);
  EXPECT_EQ(small.Pixels(), (Words{1, 2, 4, 5}));
}

TEST(CopyPixels, BlendsAStraightAlphaSource) {
  const std::uint32_t block[] = {
      0x00FFFFFF,  // alpha 0: surface kept
      0xFF123456,  // alpha 255: replaced, word for word
      0x80FF8040,  // mixed, alpha too: (255 * 127 + 128 * 128) >> 8 = 190
  };
  Surface s(3, 1, 0xFF000000);
  s.render->CopyPixels(block, 3, 1, true);
  EXPECT_EQ(s.Pixels(), (Words{0xFF000000, 0xFF123456, 0xBE7F4020}));
}

TEST(CopyPixels, IgnoresMissingOrEmptyBlocks) {
  const std::uint32_t block[] = {0xFFFFFFFF};
  Surface s(2, 2, 0x01020304);
  s.render->CopyPixels(nullptr, 2, 2, false);
  s.render->CopyPixels(block, 0, 1, false);
  s.render->CopyPixels(block, 1, -1, true);
  EXPECT_EQ(s.Pixels(), Words(4, 0x01020304));
}

}  // namespace
}  // namespace marrowby
