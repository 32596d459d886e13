// Area averaging: rounding, what is left out, the largest factor, whose
// column sums only just fit, and the weights of partly covered pixels.
#include "imaging/area_average.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace marrowby {
namespace {

// Each case is checked against its rounded mean, for example {0, 1, 0, 1} sums to 2 over 4 pixels,
// giving 0.5, which rounds to 1, while {0, 0, 0, 1} gives 0.25, which rounds to 0.
TEST(BlockAverage, EachBlockIsItsRoundedMean) {
  struct Case {
    const char* what;
    int width, height, factor;
    std::vector<std::uint8_t> blues;  // one byte per source pixel, rows top-down
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {"a half rounds up", 2, 2, 2, {0, 1, 0, 1}, {1}},
      {"below a half rounds down", 2, 2, 2, {0, 0, 0, 1}, {0}},
      {"two blocks side by side", 4, 2, 2, {10, 20, 30, 40, 30, 40, 50, 60}, {25, 45}},
      {"the last column and row left out", 3, 3, 2, {8, 8, 99, 8, 8, 99, 99, 99, 99}, {8}},
      {"factor 1 copies", 2, 1, 1, {7, 250}, {7, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> source;
    // Only the first byte varies; the constant 3, 255 and 0 must average to themselves, so alpha 0
    // stays 0 here.
    for (const std::uint8_t blue : c.blues) source.insert(source.end(), {blue, 3, 255, 0});
    const int outWidth = c.width / c.factor;
    // A wider target row than needed: its stride must be honoured.
    const std::size_t targetStride = static_cast<std::size_t>(outWidth) * 4 + 8;
    // Filling with 0xEE shows which bytes AverageBlocks writes; a 3 x 3 source with factor 2
    // yields one pixel, and the 99s in its last column and row never enter the mean of 8.
    std::vector<std::uint8_t> target(targetStride * (c.height / c.factor), 0xEE);
    ASSERT_TRUE(AverageBlocks(source.data(), static_cast<std::size_t>(c.width) * 4, c.width,
                              c.height, c.factor, target.data(), targetStride));
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      // Pixel i lies in row i / outWidth and column i % outWidth, found through the padded stride
      // rather than outWidth * 4.
      const std::uint8_t* out =
          target.data() + i / outWidth * targetStride + i % outWidth * 4;
      EXPECT_EQ(out[0], c.expected[i]) << "pixel " << i;
      EXPECT_EQ(out[1], 3);
      EXPECT_EQ(out[2], 255);
      EXPECT_EQ(out[3], 0);
    }
    // The byte just after the first row's pixels is padding, so it must still hold the fill.
    EXPECT_EQ(target[static_cast<std::size_t>(outWidth) * 4], 0xEE) << "past the row";
  }
}

TEST(BlockAverage, TheLargestFactorDoesNotOverflow) {
  const int factor = 256;
  // A column of 256 white samples sums to 65280, just below 65536, and the whole block sums to
  // 16,711,680 before the division that gives 255.
  const std::vector<std::uint8_t> white(std::size_t{factor} * factor * 4, 255);
  std::uint8_t out[4] = {};
  ASSERT_TRUE(AverageBlocks(white.data(), std::size_t{factor} * 4, factor, factor, factor, out, 4));
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[3], 255);
  // Factors 257 and 0 are both refused on a 1 x 1 source.
  EXPECT_FALSE(AverageBlocks(white.data(), 4, 1, 1, 257, out, 4));
  EXPECT_FALSE(AverageBlocks(white.data(), 4, 1, 1, 0, out, 4));
}

TEST(AreaAverage, WeighsWhatEachPixelCovers) {
  struct Case {
    const char* what;
    int sourceWidth, sourceHeight, width, height;
    std::vector<std::uint8_t> blues;  // the first byte of each source pixel, rows top-down
    std::vector<std::uint8_t> expected;
  };
  // Each output pixel weighs the source pixels by how much of them it covers, for example thirds
  // into halves gives (0 + 90 / 2) / 1.5 = 30, and 4 into 3 gives (0 + 2 / 3) / (4 / 3) = 0.5,
  // which rounds to 1.
  const Case cases[] = {
      {"halves", 4, 1, 2, 1, {0, 100, 200, 255}, {50, 228}},
      {"thirds into halves", 3, 1, 2, 1, {0, 90, 180}, {30, 150}},
      {"a block", 2, 2, 1, 1, {10, 20, 30, 41}, {25}},
      {"down only", 1, 3, 1, 2, {0, 90, 180}, {30, 150}},
      {"the same size", 2, 1, 2, 1, {7, 9}, {7, 9}},
      {"a half rounds up", 2, 1, 1, 1, {0, 1}, {1}},
      {"weighted halves round up", 4, 1, 3, 1, {0, 2, 1, 0}, {1, 2, 0}},
      {"below a half rounds down", 3, 1, 1, 1, {0, 0, 1}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> source;
    for (const std::uint8_t blue : c.blues) source.insert(source.end(), {blue, 1, 2, 0});
    std::vector<std::uint8_t> target(static_cast<std::size_t>(c.width) * c.height * 4);
    ASSERT_TRUE(AverageArea(source.data(), static_cast<std::size_t>(c.sourceWidth) * 4,
                            c.sourceWidth, c.sourceHeight, target.data(),
                            static_cast<std::size_t>(c.width) * 4, c.width, c.height));
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(target[i * 4], c.expected[i]) << "pixel " << i;
      EXPECT_EQ(target[i * 4 + 1], 1);
      EXPECT_EQ(target[i * 4 + 2], 2);
      // The source's fourth byte is 0, yet AverageArea writes 255 there.
      EXPECT_EQ(target[i * 4 + 3], 255);
    }
  }
}

TEST(AreaAverage, RefusesToGrowAndOversizedSources) {
  const std::vector<std::uint8_t> pixels(16, 9);
  std::uint8_t out[16] = {};
  EXPECT_FALSE(AverageArea(pixels.data(), 8, 2, 2, out, 12, 3, 2)) << "wider";
  EXPECT_FALSE(AverageArea(pixels.data(), 8, 2, 2, out, 8, 2, 3)) << "higher";
  EXPECT_FALSE(AverageArea(pixels.data(), 8, 2, 2, out, 8, 0, 1)) << "empty";
  // 1921 x 1080 could overflow a weighted sum; it is refused before reading.
  EXPECT_FALSE(AverageArea(pixels.data(), 1921 * 4, 1921, 1080, out, 4, 1, 1));
  // No refused call wrote to out, so its zero fill remains.
  EXPECT_EQ(out[0], 0);
}

}  // namespace
}  // namespace marrowby
