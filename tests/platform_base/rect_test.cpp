/*
 * Checks the rectangle helpers as half-open ranges: left and top are inside, right and bottom are
 * not. Pair cases run through a parameterized suite in both argument orders. The remaining tests
 * cover widths at the int limits, offsetting, bounds, normalizing, containment, WideRect edges
 * built from origin and size, and printing.
 */
#include "platform/base/rect.h"

#include <gtest/gtest.h>

#include <climits>

namespace marrowby::platform {
namespace {

struct PairCase {
  const char* name;
  RECT a, b;
  // Intersection takes the larger left and top and the smaller right and bottom without clamping,
  // so "apart" gives the inverted {30, 30, 10, 10}.
  RECT common;  // as Intersection gives it
  // Whether the two share at least one pixel; touching edges give false.
  bool meet;
};

// Half-open: rectangles that only touch share no pixel.
const PairCase kPairs[] = {
    {"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, true},
    {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, true},
    {"touching right edge", {0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, false},
    {"touching bottom edge", {0, 0, 10, 10}, {0, 10, 10, 20}, {0, 10, 10, 10}, false},
    {"one pixel", {0, 0, 10, 10}, {9, 9, 20, 20}, {9, 9, 10, 10}, true},
    {"apart", {0, 0, 10, 10}, {30, 30, 40, 40}, {30, 30, 10, 10}, false},
    {"empty inside", {0, 0, 10, 10}, {5, 5, 5, 8}, {5, 5, 5, 8}, false},
    {"inverted", {0, 0, 10, 10}, {8, 8, 2, 2}, {8, 8, 2, 2}, false},
};

class RectPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(RectPairTest, IntersectionIsCommonAndSymmetric) {
  const PairCase& c = GetParam();
  EXPECT_EQ(Intersection(c.a, c.b), c.common);
  EXPECT_EQ(Intersection(c.b, c.a), c.common);
  EXPECT_EQ(Intersects(c.a, c.b), c.meet);
  EXPECT_EQ(Intersects(c.b, c.a), c.meet);
}

INSTANTIATE_TEST_SUITE_P(Cases, RectPairTest, ::testing::ValuesIn(kPairs),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST(RectTest, WidthAndHeightDoNotOverflowAtTheIntLimits) {
  const RECT all{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  // INT_MAX - INT_MIN is 2^32 - 1 = 4294967295, which only fits in a 64-bit result.
  EXPECT_EQ(Width(all), 4294967295LL);
  EXPECT_EQ(Height(all), 4294967295LL);
  EXPECT_FALSE(IsEmpty(all));
  const RECT inverted{INT_MAX, 0, INT_MIN, 1};
  // A right edge left of the left edge gives a negative width, and the rectangle counts as empty.
  EXPECT_EQ(Width(inverted), -4294967295LL);
  EXPECT_TRUE(IsEmpty(inverted));
}

TEST(RectTest, OffsetMovesAllFourEdges) {
  EXPECT_EQ(Offset(RECT{1, 2, 3, 4}, 10, -20), (RECT{11, -18, 13, -16}));
  EXPECT_NE((RECT{1, 2, 3, 4}), (RECT{1, 2, 3, 5}));
}

TEST(RectTest, BoundsHoldsBoth) {
  EXPECT_EQ(Bounds(RECT{0, 5, 10, 6}, RECT{-3, 0, 4, 2}), (RECT{-3, 0, 10, 6}));
}

TEST(RectTest, NormalizedOrdersEachPairOfEdges) {
  EXPECT_EQ(Normalized(RECT{8, 2, 3, 9}), (RECT{3, 2, 8, 9}));
  EXPECT_EQ(Normalized(RECT{1, 9, 4, 2}), (RECT{1, 2, 4, 9}));
  EXPECT_EQ(Normalized(RECT{INT_MAX, 0, INT_MIN, 1}), (RECT{INT_MIN, 0, INT_MAX, 1}));
  EXPECT_TRUE(IsEmpty(Normalized(RECT{5, 5, 5, 1})));
}

TEST(RectTest, ContainsComparesEdgeByEdge) {
  const RECT outer{0, 0, 10, 10};
  EXPECT_TRUE(Contains(outer, outer));
  EXPECT_TRUE(Contains(outer, RECT{2, 3, 4, 5}));
  // Containment compares edge by edge, so an empty rectangle lying on the border still counts as
  // inside.
  EXPECT_TRUE(Contains(outer, RECT{10, 10, 10, 10})) << "empty, edges on the border";
  EXPECT_FALSE(Contains(outer, RECT{-1, 0, 5, 5}));
  EXPECT_FALSE(Contains(outer, RECT{0, 0, 11, 10}));
  EXPECT_FALSE(Contains(outer, RECT{0, 0, 10, 11}));
  EXPECT_FALSE(Contains(RECT{2, 3, 4, 5}, outer));
}

// A rectangle made from int origin and size reaches past the int range; cut
// to a bitmap it comes back within it.
TEST(RectTest, WideRectHoldsEdgesPastTheIntRange) {
  // RectAt adds size to origin in 64 bits: right is INT_MAX - 5 + INT_MAX, and bottom is INT_MIN +
  // INT_MAX = -1.
  const WideRect far = RectAt(INT_MAX - 5, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(far.right, 2LL * INT_MAX - 5);
  EXPECT_EQ(far.bottom, -1);
  EXPECT_EQ(Width(far), INT_MAX);
  const WideRect bitmap{0, 0, 100, 50};
  EXPECT_FALSE(Intersects(far, bitmap));
  // Left stays 90, top is clamped to 0, right is cut from 90 + INT_MAX down to 100, and bottom to
  // 50.
  EXPECT_EQ(Intersection(RectAt(90, -10, INT_MAX, INT_MAX), bitmap), (WideRect{90, 0, 100, 50}));
  // Its right edge, 1 + INT_MAX, lies past the bitmap's right edge of 100.
  EXPECT_FALSE(Contains(bitmap, RectAt(1, 0, INT_MAX, 1)));
}

TEST(RectTest, PrintsAsCorners) {
  EXPECT_EQ(::testing::PrintToString(RECT{1, -2, 3, 4}), "(1, -2)-(3, 4)");
  // 2^32 is printed in full, not cut to int.
  EXPECT_EQ(::testing::PrintToString(WideRect{0, 1, 4294967296LL, 2}), "(0, 1)-(4294967296, 2)");
}

}  // namespace
}  // namespace marrowby::platform
