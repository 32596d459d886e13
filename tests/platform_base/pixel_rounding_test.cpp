// Each rounding against the exact quotient it stands for, over every input.
// Checks are written as bounds on the exact value, not as the formula again.
#include "platform/base/pixel_rounding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace marrowby::platform {
namespace {

// Collects the first failing input so one EXPECT reports a whole sweep.
struct Sweep {
  long failures = 0;
  std::string first;
  void Check(bool ok, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
    if (ok) return;
    if (failures++ == 0) first = std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c);
  }
};

// r is the nearest integer to num / 255 when |255 r - num| < 255 / 2.
bool IsNearest255(long r, long num) { return std::labs(255 * r - num) <= 127; }

TEST(PixelRoundingTest, DivideBy255RoundedIsNearestForEveryProductOfTwoBytes) {
  Sweep sweep;
  for (std::uint32_t x = 0; x <= 255u * 255u; ++x)
    sweep.Check(IsNearest255(long(DivideBy255Rounded(x)), long(x)), x);
  EXPECT_EQ(sweep.failures, 0) << "first at x = " << sweep.first;
}

TEST(PixelRoundingTest, MixRoundedIsTheNearestByteToTheExactMix) {
  Sweep sweep;
  for (std::uint32_t w = 0; w < 256; ++w)
    for (std::uint32_t over = 0; over < 256; ++over)
      for (std::uint32_t under = 0; under < 256; ++under) {
        const long exact = long(over * w + under * (255 - w));
        sweep.Check(IsNearest255(MixRounded(over, under, w), exact), over, under, w);
      }
  EXPECT_EQ(sweep.failures, 0) << "first at (over, under, weight) = " << sweep.first;
  // The ends of the weight leave one side untouched.
  EXPECT_EQ(MixRounded(200, 10, 0), 10);
  EXPECT_EQ(MixRounded(200, 10, 255), 200);
}

TEST(PixelRoundingTest, OverPremultipliedAddsTheNearestRestAndHoldsAt255) {
  Sweep sweep;
  for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
    for (std::uint32_t source = 0; source < 256; ++source)
      for (std::uint32_t under = 0; under < 256; ++under) {
        const long got = OverPremultiplied(source, under, alpha);
        const long rest = long(under * (255 - alpha));
        // A valid premultiplied source (source <= alpha) never reaches the
        // hold; a brighter one is held only where the rounded sum passes 255.
        const bool ok = got < 255 || source <= alpha
                            ? IsNearest255(got - long(source), rest)
                            : 255 * (255 - long(source)) - rest <= 127;
        sweep.Check(ok, source, under, alpha);
      }
  EXPECT_EQ(sweep.failures, 0) << "first at (source, under, alpha) = " << sweep.first;
  EXPECT_EQ(OverPremultiplied(90, 250, 255), 90);
  EXPECT_EQ(OverPremultiplied(0, 250, 0), 250);
  EXPECT_EQ(OverPremultiplied(200, 250, 100), 255);  // brighter than its alpha allows
}

TEST(PixelRoundingTest, MixShift8IsTheExactMixOver256RoundedDown) {
  Sweep sweep;
  for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
    for (std::uint32_t over = 0; over < 256; ++over)
      for (std::uint32_t under = 0; under < 256; ++under) {
        const long exact = long(under * (255 - alpha) + over * alpha);
        const long got = long(MixShift8(under, over, alpha));
        sweep.Check(256 * got <= exact && exact < 256 * (got + 1), under, over, alpha);
      }
  EXPECT_EQ(sweep.failures, 0) << "first at (under, over, alpha) = " << sweep.first;
  // The deliberate darkening: full alpha turns white into 254, and alpha 0
  // is not a no-op either (callers skip it).
  EXPECT_EQ(MixShift8(0, 255, 255), 254u);
  EXPECT_EQ(MixShift8(255, 0, 0), 254u);
}

TEST(PixelRoundingTest, PremultiplyFloorRoundsDownAndKeepsTheEnds) {
  Sweep sweep;
  for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
    for (std::uint32_t value = 0; value < 256; ++value) {
      const long got = PremultiplyFloor(value, alpha);
      const long exact = long(value * alpha);
      sweep.Check(255 * got <= exact && exact < 255 * (got + 1), value, alpha);
      sweep.Check(alpha != 0 || got == 0, value, alpha);
      sweep.Check(alpha != 255 || got == long(value), value, alpha);
    }
  EXPECT_EQ(sweep.failures, 0) << "first at (value, alpha) = " << sweep.first;
}

TEST(PixelRoundingTest, MeanRoundedIsNearestWithHalvesUp) {
  Sweep sweep;
  for (std::uint32_t count = 1; count <= 64; ++count)
    for (std::uint32_t sum = 0; sum <= 255 * count; ++sum) {
      const long got = MeanRounded(sum, count);
      // |got - sum / count| <= 1/2, and exactly a half only upwards.
      const long twice = 2 * long(sum) - 2 * got * long(count);
      sweep.Check(-long(count) <= twice && twice < long(count), sum, count);
    }
  EXPECT_EQ(sweep.failures, 0) << "first at (sum, count) = " << sweep.first;
}

// Every sum for small counts and the card's areas; for the largest, each
// half (the sums a reciprocal is likeliest to round beside) and its
// neighbours.
TEST(PixelRoundingTest, MeanRounderGivesMeanRounded) {
  Sweep sweep;
  for (std::uint32_t count = 1; count <= 300; ++count) {
    const MeanRounder mean(count);
    for (std::uint32_t sum = 0; sum <= 255 * count; ++sum)
      sweep.Check(mean(sum) == MeanRounded(sum, count), sum, count);
  }
  for (const std::uint32_t count : {129600u, 230400u, 518400u, 921600u, 1036800u, 2073600u,
                                    1919u * 1080u, 16777216u}) {
    const MeanRounder mean(count);
    for (std::uint32_t q = 0; q < 256; ++q)
      for (const std::uint32_t sum : {q * count, q * count + count / 2, q * count + count / 2 - 1})
        if (sum <= 255 * count) sweep.Check(mean(sum) == MeanRounded(sum, count), sum, count);
  }
  EXPECT_EQ(sweep.failures, 0) << "first at (sum, count) = " << sweep.first;
}

TEST(PixelRoundingTest, MeanOfThreeFloorRoundsDown) {
  Sweep sweep;
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t b = 0; b < 256; ++b)
      for (const std::uint32_t c : {0u, 1u, 2u, 127u, 254u, 255u}) {
        const long got = MeanOfThreeFloor(a, b, c);
        const long sum = long(a + b + c);
        sweep.Check(3 * got <= sum && sum < 3 * (got + 1), a, b, c);
      }
  EXPECT_EQ(sweep.failures, 0) << "first at (a, b, c) = " << sweep.first;
}

// The names are usable where constants are made.
static_assert(MixRounded(255, 0, 128) == 128);
static_assert(PremultiplyFloor(255, 128) == 128);

}  // namespace
}  // namespace marrowby::platform
