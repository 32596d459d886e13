/*
 * Checks that MakeCardJpegFromPixels yields the same bytes as composing the canvas and then
 * encoding it, over several modes, templates, names and qualities. A second test runs MakeCardJpeg
 * again and again. It requires the live GDI object count and the private font registration count
 * to end where they began.
 */
#include "card/card_pipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "card/card_composer.h"
#include "card/card_file.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"

namespace marrowby {
namespace {

// Uses EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function. On failure,
// whatever jpeg holds is returned, so the comparison in the caller fails as well.
CardJpeg SequentialJpeg(const CardPlan& plan, platform::HMODULE module,
                                         int quality) {
  CardJpeg jpeg;
  const std::unique_ptr<IImage> canvas = ComposeCard(plan, module);
  EXPECT_TRUE(canvas && EncodeCardJpeg(*canvas, quality, jpeg));
  return jpeg;
}

struct PipelineCase {
  const char* name;
  CardMode mode;
  int templateId;
  std::array<std::u16string, 4> names;
  const char16_t* kills;
  int quality;
};

void PrintTo(const PipelineCase& c, std::ostream* out) { *out << c.name; }

// Cases span all three modes, a CJK name, quality 80, empty names and a kill text with a space and
// a letter.
const PipelineCase kPipelineCases[] = {
    {"solo_145", CardMode::Solo, 145, {u"Alpha", u"hidden", u"", u""}, u"007", 100},
    {"duo_146_cjk", CardMode::Duo, 146, {u"星河守望者", u"", u"", u""}, u"12", 100},
    {"squad_148_quality80", CardMode::Squad, 148, {u"Alpha", u"Bravo", u"夜行者", u"Delta"}, u"99",
     80},
    {"squad_144_no_names", CardMode::Squad, 144, {u"", u"", u"", u""}, u" 5x", 100},
};

class CardPipelineBytes : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(CardPipelineBytes, AreThoseOfComposingThenEncoding) {
  const PipelineCase& c = GetParam();
  const platform::HMODULE module = platform::GetModuleHandleW(nullptr);
  CardPlan plan;
  plan.mode = c.mode;
  plan.templateId = c.templateId;
  plan.playerNames = c.names;
  plan.killText = c.kills;
  plan.killScore = 61;
  plan.rankScore = 185;
  plan.healthScore = 100;
  plan.rewardTotal = 346;
  CardJpeg piped;
  ASSERT_TRUE(MakeCardJpegFromPixels(plan, module, c.quality, piped));
  EXPECT_TRUE(piped == SequentialJpeg(plan, module, c.quality));
}

INSTANTIATE_TEST_SUITE_P(Cards, CardPipelineBytes, ::testing::ValuesIn(kPipelineCases),
                         [](const ::testing::TestParamInfo<PipelineCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(CardPipeline, LeavesNoObjectsOrRegistrationsBehind) {
  CardPlan plan;
  plan.mode = CardMode::Squad;
  plan.templateId = 148;
  plan.playerNames = {u"a", u"b", u"c", u"d"};
  plan.killText = u"3";
  CardJpeg jpeg;
  // Makes one card before counting, so anything made once on first use is already in the baseline
  // and only leaks from each card show.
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
