/*
 * Tests the card preview. CardPreviewSize fits a box to the card's 1920:1080 shape. MakePreview,
 * for a 480 x 270 box, must equal a rounded 4 x 4 block average of the full card that ComposeCard
 * paints, across several template changes on one engine. Other box sizes still give an image of
 * the fitted size, and an empty box gives none.
 */
#include "card/card_preview.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "card/card_composer.h"
#include "card/card_engine.h"

namespace marrowby {
namespace {

// Width 100 gives 100 * 1080 / 1920 = 56.25, kept as 56. Width 1 would give under 1 pixel high and
// is raised to 1. A zero or negative side yields 0 x 0.
TEST(CardPreview, SizeFitsTheBoxInTheCardsShape) {
  struct Case {
    int boxWidth, boxHeight;
    int width, height;
  } const cases[] = {
      {480, 270, 480, 270},  // exactly a quarter
      {500, 270, 480, 270},  // height-bound
      {480, 300, 480, 270},  // width-bound
      {100, 100, 100, 56},
      {1, 1000, 1, 1},  // never zero high
      {0, 270, 0, 0},
      {480, -1, 0, 0},
  };
  for (const Case& c : cases) {
    const platform::SIZE size = CardPreviewSize(c.boxWidth, c.boxHeight);
    EXPECT_EQ(size.cx, c.width) << c.boxWidth << "x" << c.boxHeight;
    EXPECT_EQ(size.cy, c.height) << c.boxWidth << "x" << c.boxHeight;
  }
}

// Only the template varies between calls, so any difference between two checks comes from the
// template alone.
CardPlan SquadPlan(int templateId) {
  CardPlan plan;
  plan.mode = CardMode::Squad;
  plan.playerNames = {u"夜行者Tavi", u"小明", u"Rook", u"阿狸"};
  plan.killText = u"12";
  plan.killScore = 58;
  plan.rankScore = 143;
  plan.healthScore = 80;
  plan.rewardTotal = 281;
  plan.templateId = templateId;
  return plan;
}

// Each preview pixel is the rounded mean of its 4 x 4 block of the card
// that ComposeCard paints, redraw after redraw (the kept templates must not
// go stale when the template changes).
TEST(CardPreview, IsTheSavedCardAveragedDown) {
  const platform::HMODULE module = platform::GetModuleHandleW(nullptr);
  CardEngine engine(module);
  const auto check = [&](const int templateId) {
    SCOPED_TRACE(::testing::Message() << "templateId " << templateId);
    const CardPlan plan = SquadPlan(templateId);
    const std::unique_ptr<IImage> card = ComposeCard(plan, module);
    const std::unique_ptr<IImage> preview = engine.MakePreview(plan, 480, 270);
    ASSERT_TRUE(card && preview);
    ASSERT_EQ(preview->GetWidth(), 480);
    ASSERT_EQ(preview->GetHeight(), 270);
    int worst = 0;
    for (int y = 0; y < 270; ++y) {
      for (int x = 0; x < 480; ++x) {
        for (int c = 0; c < 4; ++c) {
          int sum = 0;
          for (int dy = 0; dy < 4; ++dy) {
            for (int dx = 0; dx < 4; ++dx) {
              // The card is 1920 pixels wide at 4 bytes per pixel, so preview pixel (x, y) covers
              // card pixels 4x to 4x+3 and 4y to 4y+3, and channel c is summed over those 16
              // pixels.
              sum += card->GetBits()[((y * 4 + dy) * 1920 + x * 4 + dx) * 4 + c];
            }
          }
          // Adding 8 before dividing by 16 rounds halves up: a sum of 2040 (mean 127.5) gives 2048
          // / 16 = 128, while 2039 gives 127.
          const int expected = (sum + 8) / 16;
          const int actual = preview->GetBits()[(y * 480 + x) * 4 + c];
          worst = std::max(worst, std::abs(actual - expected));
        }
      }
    }
    EXPECT_EQ(worst, 0) << "template " << templateId;
  };
  // Going back to 144 after 148 on the same engine makes a template kept from an earlier call show
  // up as a mismatch.
  for (const int templateId : {144, 148, 144, 146}) check(templateId);
}

TEST(CardPreview, OtherBoxesAreResampled) {
  CardEngine engine(platform::GetModuleHandleW(nullptr));
  const std::unique_ptr<IImage> preview = engine.MakePreview(SquadPlan(144), 500, 300);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->GetWidth(), 500);
  // 500 * 1080 / 1920 = 281.25, so the fitted height is 281.
  EXPECT_EQ(preview->GetHeight(), 281);
  EXPECT_FALSE(engine.MakePreview(SquadPlan(144), 0, 0));
}

}  // namespace
}  // namespace marrowby
