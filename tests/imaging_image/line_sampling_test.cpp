// Which points a line probe visits, and what the four line operations make
// of them.
#include "imaging/line_sampling.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/image.h"

namespace marrowby {
namespace {

using Points = std::vector<std::pair<int, int>>;

Points Walk(int x0, int y0, int x1, int y1) {
  const LineSampling line(x0, y0, x1, y1);
  Points points;
  for (std::int64_t i = 0; i < line.NaturalSteps(); ++i) {
    const LinePoint p = line.At(i, line.NaturalSteps());
    points.emplace_back(p.x, p.y);
  }
  return points;
}

TEST(LineSampling, VisitsTheStartButNeverTheEnd) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    Points expected;
  };
  const Case cases[] = {
      {"rightwards", 0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"steep, truncating", 0, 0, 3, 6, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {"left and down: steps from dy", 4, 0, 0, 2, {{4, 0}, {2, 1}}},
      {"right and up: steps from dx", 0, 4, 2, 0, {{0, 4}, {1, 2}}},
      // Truncation towards zero, not flooring: -1 * 3 / 2 is -1.
      {"negative x, towards zero", 3, 0, 0, 2, {{3, 0}, {2, 1}}},
      {"left and up: nothing", 5, 5, 2, 1, {}},
      {"a single point: nothing", 7, 7, 7, 7, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.x0, c.y0, c.x1, c.y1), c.expected) << c.name;
  }
}

TEST(LineSampling, SpansTheWholeIntRangeWithoutOverflow) {
  const LineSampling line(INT_MIN, 0, INT_MAX, 0);
  const std::int64_t n = line.NaturalSteps();
  EXPECT_EQ(n, std::int64_t{UINT32_MAX});
  EXPECT_EQ(line.At(n - 1, n).x, INT_MAX - 1);
  EXPECT_EQ(line.At(n / 2, n).x, -1);
}

// A 10 x 10 grey image with a few red marks.
class LineProbe : public ::testing::Test {
 protected:
  static constexpr platform::COLORREF kRedLow = 0x0000F0;
  static constexpr platform::COLORREF kRedHigh = 0x1010FF;

  void SetUp() override {
    ASSERT_TRUE(image_->Create(10, 10, 32, nullptr));
    for (int i = 0; i < 100; ++i) Pixel(i % 10, i / 10) = 0xFF808080u;
  }
  std::uint32_t& Pixel(int x, int y) {
    return reinterpret_cast<std::uint32_t*>(image_->GetBits())[y * 10 + x];
  }
  void MarkRed(int x, int y) { Pixel(x, y) = 0xFFFF0000u; }

  std::unique_ptr<IImage> image_{CreateImage()};
};

TEST_F(LineProbe, FindOnLineAtStopsAtTheFirstMatchAndNeverTestsTheEnd) {
  int x = -1, y = -1;
  MarkRed(4, 0);
  EXPECT_FALSE(image_->FindOnLineAt(&x, &y, 0, 0, 4, 0, kRedLow, kRedHigh));
  EXPECT_FALSE(image_->FindOnLine(0, 0, 4, 0, kRedLow, kRedHigh));

  MarkRed(3, 0);
  MarkRed(2, 0);
  ASSERT_TRUE(image_->FindOnLineAt(&x, &y, 0, 0, 4, 0, kRedLow, kRedHigh));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 0));
  EXPECT_TRUE(image_->FindOnLineAt(nullptr, nullptr, 0, 0, 4, 0, kRedLow, kRedHigh));
  EXPECT_TRUE(image_->FindOnLine(0, 0, 4, 0, kRedLow, kRedHigh));
}

TEST_F(LineProbe, NegativeDirectionLines) {
  MarkRed(2, 1);
  int x = -1, y = -1;
  ASSERT_TRUE(image_->FindOnLineAt(&x, &y, 4, 0, 0, 2, kRedLow, kRedHigh));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 1));

  // Left and up: a negative step count. LineInRange samples nothing and
  // holds; the finders find nothing.
  MarkRed(5, 5);
  EXPECT_TRUE(image_->LineInRange(5, 5, 2, 1, 0, kRedLow, kRedHigh));
  EXPECT_FALSE(image_->FindOnLineAt(&x, &y, 5, 5, 2, 1, kRedLow, kRedHigh));
  EXPECT_FALSE(image_->ScanLineForColour(&x, &y, nullptr, nullptr, 5, 5, 2, 1, kRedLow, kRedHigh));
}

TEST_F(LineProbe, LineInRangeStepsAndZeroLength) {
  for (int x = 0; x < 4; ++x) MarkRed(x, 3);
  EXPECT_TRUE(image_->LineInRange(0, 3, 4, 3, 0, kRedLow, kRedHigh));   // (4, 3) grey, not tested
  EXPECT_FALSE(image_->LineInRange(0, 3, 5, 3, 0, kRedLow, kRedHigh));  // reaches (4, 3)
  EXPECT_FALSE(image_->LineInRange(2, 3, 2, 3, 0, kRedLow, kRedHigh));  // zero length: false
  // Given steps are used as they are: 2 steps from (0,3) to (8,3) test
  // (0,3) and (4,3).
  MarkRed(4, 3);
  Pixel(2, 3) = 0xFF808080u;
  EXPECT_TRUE(image_->LineInRange(0, 3, 8, 3, 2, kRedLow, kRedHigh));
  EXPECT_FALSE(image_->LineInRange(0, 3, 8, 3, 4, kRedLow, kRedHigh));  // tests (2,3)
}

TEST_F(LineProbe, ScanLineForColourReportsFirstOrLastMatch) {
  MarkRed(1, 6);
  MarkRed(5, 6);
  int x = -1, y = -1, restX = -1, restY = -1;

  // Without rest outputs: the first match.
  ASSERT_TRUE(image_->ScanLineForColour(&x, &y, nullptr, nullptr, 0, 6, 9, 6, kRedLow, kRedHigh));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(1, 6));

  // With them: the last match, and the distance from it to the last point
  // visited, (8, 6).
  ASSERT_TRUE(image_->ScanLineForColour(&x, &y, &restX, &restY, 0, 6, 9, 6, kRedLow, kRedHigh));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(5, 6));
  EXPECT_EQ(std::make_pair(restX, restY), std::make_pair(3, 0));

  // One rest output is enough to scan to the end.
  restX = -1;
  ASSERT_TRUE(
      image_->ScanLineForColour(nullptr, nullptr, &restX, nullptr, 0, 6, 9, 6, kRedLow, kRedHigh));
  EXPECT_EQ(restX, 3);

  EXPECT_FALSE(image_->ScanLineForColour(&x, &y, &restX, &restY, 0, 7, 9, 7, kRedLow, kRedHigh));
}

TEST_F(LineProbe, PointsOffTheImageAreNeverInRange) {
  int x = -1, y = -1;
  const platform::COLORREF all = 0xFFFFFF;
  EXPECT_FALSE(image_->FindOnLineAt(&x, &y, -20, -20, -10, -15, 0, all));
  EXPECT_FALSE(image_->LineInRange(8, 0, 12, 0, 0, 0, all));
  ASSERT_TRUE(image_->FindOnLineAt(&x, &y, -3, 2, 5, 2, 0, all));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 2));
}

}  // namespace
}  // namespace marrowby
