// Merging covered areas: overlaps found again after each merge, boxes that
// only touch kept apart, and the rows of a merged area in their order.
#include "card/card_covered_areas.h"

#include <gtest/gtest.h>

#include <vector>

namespace marrowby {
namespace {

TEST(CardCoveredAreas, MergesUntilNoneOverlap) {
  struct Case {
    const char* what;
    std::vector<CoveredArea> areas;
    std::vector<CoveredArea> expected;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"touching edges stay apart",
       {{{0, 0, 10, 10}, {0}}, {{10, 0, 20, 10}, {1}}},
       {{{0, 0, 10, 10}, {0}}, {{10, 0, 20, 10}, {1}}}},
      // 0 and 2 do not meet; 1 meets 2, and the merged box then meets 0.
      {"a chain found after a merge",
       {{{0, 0, 10, 10}, {0}}, {{30, 0, 40, 10}, {1}}, {{12, 5, 35, 8}, {2}}, {{8, 8, 14, 20}, {3}}},
       {{{0, 0, 40, 20}, {0, 1, 2, 3}}}},
      {"rows in ascending order",
       {{{0, 0, 5, 5}, {3}}, {{50, 50, 60, 60}, {2}}, {{2, 2, 8, 8}, {0, 1}}},
       {{{0, 0, 8, 8}, {0, 1, 3}}, {{50, 50, 60, 60}, {2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<CoveredArea> merged = MergeCoveredAreas(c.areas);
    ASSERT_EQ(merged.size(), c.expected.size());
    for (std::size_t i = 0; i < merged.size(); ++i) {
      EXPECT_EQ(merged[i].box.left, c.expected[i].box.left);
      EXPECT_EQ(merged[i].box.top, c.expected[i].box.top);
      EXPECT_EQ(merged[i].box.right, c.expected[i].box.right);
      EXPECT_EQ(merged[i].box.bottom, c.expected[i].box.bottom);
      EXPECT_EQ(merged[i].rows, c.expected[i].rows);
    }
  }
}

}  // namespace
}  // namespace marrowby
