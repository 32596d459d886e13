/*
 * Checks that the pixman box helpers agree with the RECT helpers on intersection, emptiness and
 * bounds, and that a box's width and height are computed without overflowing at the int extremes.
 */
#include "platform/gdi/pixman_box.h"

#include <gtest/gtest.h>

#include <climits>

namespace marrowby::platform {
namespace {

// pixman's boxes are cut and measured as our RECTs are: half-open edges.
TEST(PixmanBoxTest, AgreesWithRect) {
  struct Case {
    RECT a, b;
  };
  const Case cases[] = {{{0, 0, 10, 10}, {5, 5, 20, 20}},
                        {{0, 0, 10, 10}, {10, 0, 20, 10}},
                        {{0, 0, 10, 10}, {2, 3, 4, 5}},
                        {{0, 0, 10, 10}, {8, 8, 2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " " + ::testing::PrintToString(c.b));
    EXPECT_EQ(ToRect(Intersection(ToBox(c.a), ToBox(c.b))), Intersection(c.a, c.b));
    EXPECT_EQ(IsEmpty(Intersection(ToBox(c.a), ToBox(c.b))), !Intersects(c.a, c.b));
  }
  EXPECT_EQ(ToRect(Bounds(ToBox({0, 5, 10, 6}), ToBox({-3, 0, 4, 2}))), (RECT{-3, 0, 10, 6}));
}

TEST(PixmanBoxTest, WidthDoesNotOverflowAndPrintsAsCorners) {
  const pixman_box32_t box{INT_MIN, 0, INT_MAX, 3};
  // INT_MAX - INT_MIN is 2^32 - 1 = 4294967295, which does not fit in an int, so Width must widen
  // before it subtracts.
  EXPECT_EQ(Width(box), 4294967295LL);
  EXPECT_EQ(Height(box), 3);
  // Printed as its two corners exactly as given, even when inverted, with left 5 beyond right -7.
  EXPECT_EQ(::testing::PrintToString(pixman_box32_t{5, 6, -7, 8}), "(5, 6)-(-7, 8)");
}

}  // namespace
}  // namespace marrowby::platform
