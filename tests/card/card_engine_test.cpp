#include "card/card_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "card/card_file.h"
#include "card_paths.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"

namespace marrowby {
namespace {

struct EngineCase {
  const char* name;
  CardMode mode;
  int templateId;
  std::array<std::u16string, 4> names;
  const char16_t* kills;
  int quality;  // other than 100: the coded path refuses and the canvas is painted whole
};

void PrintTo(const EngineCase& c, std::ostream* out) { *out << c.name; }

const EngineCase kEngineCases[] = {
    {"solo_145", CardMode::Solo, 145, {u"Alpha", u"hidden", u"", u""}, u"007", 100},
    {"duo_146_cjk", CardMode::Duo, 146, {u"星河守望者", u"", u"", u""}, u"12", 100},
    {"squad_148_quality80", CardMode::Squad, 148, {u"Alpha", u"Bravo", u"夜行者", u"Delta"}, u"99",
     80},
    {"squad_144_no_names", CardMode::Squad, 144, {u"", u"", u"", u""}, u" 5x", 100},
    {"duo_147_quality95", CardMode::Duo, 147, {u"gjpqy_ç", u"W", u"", u""}, u"1", 95},
};

CardPlan PlanOf(const EngineCase& c) {
  CardPlan plan;
  plan.mode = c.mode;
  plan.templateId = c.templateId;
  plan.playerNames = c.names;
  plan.killText = c.kills;
  plan.killScore = 61;
  plan.rankScore = 185;
  plan.healthScore = 100;
  plan.rewardTotal = 346;
  return plan;
}

class EngineCard : public ::testing::TestWithParam<EngineCase> {};

// The coded card where the coded path takes the template (whose pixels are
// the painted canvas's: card_coded_composer_test), else the whole canvas
// painted and encoded.
TEST_P(EngineCard, IsTheCodedCardElseThePaintedCanvas) {
  const EngineCase& c = GetParam();
  const platform::HMODULE module = platform::GetModuleHandleW(nullptr);
  const CardPlan plan = PlanOf(c);
  CardJpeg made, coded, painted;
  ASSERT_TRUE(test::EngineCard(plan, module, c.quality, made));
  ASSERT_TRUE(test::PixelCard(plan, module, c.quality, painted));
  if (c.quality == 100) {
    ASSERT_TRUE(test::CodedCard(plan, module, c.quality, coded));
    EXPECT_TRUE(made == coded);
  } else {
    EXPECT_FALSE(test::CodedCard(plan, module, c.quality, coded));
    EXPECT_TRUE(made == painted);
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, EngineCard, ::testing::ValuesIn(kEngineCases),
                         [](const ::testing::TestParamInfo<EngineCase>& info) {
                           return std::string(info.param.name);
                         });

// A warm engine keeps templates, faces, canvas and renderer between cards:
// none of it may carry one card's texts or template into the next, in any
// order of modes, templates and qualities.
TEST(CardEngine, AWarmEngineMakesWhatAFreshOneMakes) {
  const platform::HMODULE module = platform::GetModuleHandleW(nullptr);
  CardEngine warm(module);
  for (int round = 0; round < 2; ++round) {
    for (const EngineCase& c : kEngineCases) {
      SCOPED_TRACE(c.name);
      const CardPlan plan = PlanOf(c);
      CardJpeg fromWarm, fromFresh;
      ASSERT_TRUE(warm.MakeCard(plan, c.quality, fromWarm));
      ASSERT_TRUE(test::EngineCard(plan, module, c.quality, fromFresh));
      EXPECT_TRUE(fromWarm == fromFresh);
      // Previews share the warm canvas with the plain path.
      EXPECT_TRUE(warm.MakePreview(plan, 480, 270));
    }
  }
}

TEST(CardEngine, KeepsItsObjectsAndRegistrationsAndReleasesThemAtTheEnd) {
  const std::size_t objects = platform::GdiLiveObjectCount();
  const std::size_t fonts = platform::PrivateFontRegistrationCount();
  {
    CardEngine engine;
    CardPlan plan = PlanOf(kEngineCases[2]);
    CardJpeg jpeg;
    // Every path once: the coded one, the painted one, the preview.
    const auto everyPath = [&] {
      for (int i = 0; i < 10; ++i) {
        plan.templateId = 144 + i % 5;
        ASSERT_TRUE(engine.MakeCard(plan, i % 2 ? 100 : 90, jpeg));
        ASSERT_TRUE(engine.MakePreview(plan, 480, 270));
      }
    };
    // Twice: a template's first coded card keeps nothing, its second
    // starts what the engine keeps for it.
    everyPath();
    everyPath();
    EXPECT_EQ(platform::PrivateFontRegistrationCount(), fonts + 2) << "the two faces, once";
    const std::size_t objectsWarm = platform::GdiLiveObjectCount();
    everyPath();
    everyPath();
    EXPECT_EQ(platform::GdiLiveObjectCount(), objectsWarm);
    EXPECT_EQ(platform::PrivateFontRegistrationCount(), fonts + 2);
  }
  EXPECT_EQ(platform::GdiLiveObjectCount(), objects);
  EXPECT_EQ(platform::PrivateFontRegistrationCount(), fonts);
}

}  // namespace
}  // namespace marrowby
