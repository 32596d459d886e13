/*
 * Checks the card layout table: which rows each mode draws and in what order, that rows are
 * numbered from 1 and lie inside the canvas, and which plan field each row shows.
 */
#include "app/card_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace marrowby {
namespace {

std::vector<int> RowNumbers(CardMode mode) {
  std::vector<int> rows;
  for (const CardTextItem* item : CardRowsForMode(mode)) rows.push_back(item->row);
  return rows;
}

TEST(CardLayout, RowsPerModeInDrawingOrder) {
  EXPECT_EQ(RowNumbers(CardMode::Solo), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  // Duo and squad reuse rows 1 and 7 and skip rows 2 to 6.
  EXPECT_EQ(RowNumbers(CardMode::Duo), (std::vector<int>{1, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(RowNumbers(CardMode::Squad),
            (std::vector<int>{1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST(CardLayout, TableRowsAreNumberedInOrderAndInsideTheCanvas) {
  const auto& table = CardLayoutTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CardTextItem& item = table[i];
    // Row equals index plus one, which is why lookups elsewhere use table[row - 1].
    EXPECT_EQ(item.row, int(i) + 1);
    EXPECT_LT(item.rect.left, item.rect.right) << "row " << item.row;
    EXPECT_LT(item.rect.top, item.rect.bottom) << "row " << item.row;
    EXPECT_GE(item.rect.left, 0);
    EXPECT_LE(item.rect.right, kCardWidth);
    EXPECT_LE(item.rect.bottom, kCardHeight);
  }
}

TEST(CardLayout, TextsComeFromThePlanInCardOrder) {
  CardPlan plan;
  plan.playerNames = {u"one", u"two", u"field ID4", u"field ID3"};
  plan.killText = u"007";
  plan.killScore = 58;
  plan.rankScore = 143;
  plan.healthScore = 80;
  plan.rewardTotal = 281;

  struct Case {
    int row;
    std::u16string expected;
  };
  // Rows 2 to 6 and 10 to 14 show the same fields in the same order: kill text, reward, rank, kill
  // score, health. Rows 15 and 16 take the third and fourth names.
  const Case cases[] = {
      {1, u"one"},   {2, u"007"},  {3, u"281"},       {4, u"143"},       {5, u"58"},
      {6, u"80"},    {7, u"one"},  {8, u"one"},       {9, u"two"},       {10, u"007"},
      {11, u"281"},  {12, u"143"}, {13, u"58"},       {14, u"80"},       {15, u"field ID4"},
      {16, u"field ID3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CardTextFor(plan, CardLayoutTable()[c.row - 1].text), c.expected) << "row " << c.row;
  }
}

}  // namespace
}  // namespace marrowby
