/*
 * Checks that MakeCardJpegFromPixels yields exactly the bytes of ComposeCard followed by
 * EncodeCardJpeg, across modes, templates, CJK and empty names and two qualities. It also checks
 * that repeated MakeCardJpeg calls leave the live GDI object count and the private font
 * registration count where they were.
 */
#include "app/card_pipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/card_composer.h"
#include "app/card_file.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"

namespace marrowby {
namespace {

// Builds the reference bytes by composing, then encoding. If composing fails, the canvas check
// fails and an empty CardJpeg comes back, so the comparison in the caller fails too.
CardJpeg SequentialJpeg(const CardPlan& plan, platform::HMODULE module,
                                         int quality) {
  CardJpeg jpeg;
  const std::unique_ptr<IImage> canvas = ComposeCard(plan, module);
  // The && short-circuits, so EncodeCardJpeg runs only when ComposeCard gave a canvas.
  EXPECT_TRUE(canvas && EncodeCardJpeg(*canvas, quality, jpeg));
  return jpeg;
}

TEST(CardPipeline, GivesTheBytesOfComposingThenEncoding) {
  struct Case {
    CardMode mode;
    int templateId;
    std::array<std::u16string, 4> names;
    const char16_t* kills;
    int quality;
  };
  // The last case has four empty names and a kill text with a leading space and a letter, so blank
  // and non-numeric texts go through both paths.
  const Case cases[] = {
      {CardMode::Solo, 145, {u"Alpha", u"hidden", u"", u""}, u"007", 100},
      {CardMode::Duo, 146, {u"星河守望者", u"", u"", u""}, u"12", 100},
      {CardMode::Squad, 148, {u"Alpha", u"Bravo", u"夜行者", u"Delta"}, u"99", 80},
      {CardMode::Squad, 144, {u"", u"", u"", u""}, u" 5x", 100},
  };
  const platform::HMODULE module = platform::GetModuleHandleW(nullptr);
  for (const Case& c : cases) {
    CardPlan plan;
    plan.mode = c.mode;
    plan.templateId = c.templateId;
    plan.playerNames = c.names;
    plan.killText = c.kills;
    // The scores are the same for every case, so any difference comes only from mode, template,
    // names, kill text or quality.
    plan.killScore = 61;
    plan.rankScore = 185;
    plan.healthScore = 100;
    plan.rewardTotal = 346;
    CardJpeg piped;
    ASSERT_TRUE(MakeCardJpegFromPixels(plan, module, c.quality, piped));
    EXPECT_TRUE(piped == SequentialJpeg(plan, module, c.quality)) << "template " << c.templateId;
  }
}

TEST(CardPipeline, LeavesNoObjectsOrRegistrationsBehind) {
  CardPlan plan;
  plan.mode = CardMode::Squad;
  plan.templateId = 148;
  plan.playerNames = {u"a", u"b", u"c", u"d"};
  plan.killText = u"3";
  CardJpeg jpeg;
  // One card is made before the counts are taken, so anything set up once is already in the
  // baseline. The 20 cards after it must add nothing.
  ASSERT_TRUE(MakeCardJpeg(plan, platform::GetModuleHandleW(nullptr), 100, jpeg));
  const std::size_t objects = platform::GdiLiveObjectCount();
  const std::size_t fonts = platform::PrivateFontRegistrationCount();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(MakeCardJpeg(plan, platform::GetModuleHandleW(nullptr), 100, jpeg));
  }
  EXPECT_EQ(platform::GdiLiveObjectCount(), objects);
  EXPECT_EQ(platform::PrivateFontRegistrationCount(), fonts);
}

}  // namespace
}  // namespace marrowby
