#include "card/card_composer.h"

#include <malloc.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "card/card_file.h"
#include "card/card_fonts.h"
#include "card_paths.h"
#include "card/card_layout.h"
#include "imaging/jpeg_codec.h"
#include "platform/base/rect.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"
#include "recording_render.h"
#include "template_module.h"
#include "tests/support/open_files.h"
#include "tests/support/picture_compare.h"

namespace marrowby {
namespace {

using test::RecordedCall;
using test::RecordingRender;

CardPlan SamplePlan(CardMode mode) {
  CardPlan plan;
  plan.mode = mode;
  plan.playerNames = {u"Alpha", u"Bravo", u"from ID4", u"from ID3"};
  plan.killText = u"007";
  plan.killScore = 58;
  plan.rankScore = 143;
  plan.healthScore = 80;
  plan.rewardTotal = 281;
  plan.templateId = mode == CardMode::Solo ? 145 : mode == CardMode::Duo ? 147 : 148;
  return plan;
}

// Paints the plan on a blank canvas through the recorder, with the card
// faces registered as composition registers them.
std::vector<RecordedCall> RecordPaint(const CardPlan& plan) {
  std::unique_ptr<IImage> canvas(CreateImage());
  EXPECT_TRUE(canvas->Create(kCardWidth, kCardHeight, 32, nullptr));
  auto* recorder = new RecordingRender;
  recorder->BindImage(canvas.get());
  CardFontRegistrations fonts = RegisterCardFonts(platform::GetModuleHandleW(nullptr));
  PaintCardTexts(*recorder, plan);
  std::vector<RecordedCall> calls = recorder->calls;
  recorder->BindImage(nullptr);
  recorder->Release();
  return calls;
}

const char* ModeName(CardMode mode) {
  return mode == CardMode::Solo ? "solo" : mode == CardMode::Duo ? "duo" : "squad";
}

class CardModePaint : public ::testing::TestWithParam<CardMode> {};

TEST_P(CardModePaint, EveryRowOfTheModeInOrderWithItsColourTextAndFont) {
  const CardMode mode = GetParam();
  const CardPlan plan = SamplePlan(mode);
  const auto calls = RecordPaint(plan);
  const auto rows = CardRowsForMode(mode);
  ASSERT_EQ(calls.size(), rows.size() * 2);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CardTextItem& item = *rows[i];
    const RecordedCall& colour = calls[2 * i];
    const RecordedCall& draw = calls[2 * i + 1];
    SCOPED_TRACE("row " + std::to_string(item.row));
    EXPECT_EQ(colour.kind, RecordedCall::kSetTextColor);
    EXPECT_EQ(colour.colour, item.colour);
    EXPECT_EQ(draw.kind, RecordedCall::kDrawText);
    if (draw.kind != RecordedCall::kDrawText) continue;
    // Placed by the rectangle, clipped down to the cell's bottom.
    EXPECT_EQ(draw.rect, (platform::RECT{item.rect.left, item.rect.top, item.rect.right,
                                         item.rect.top + item.height}));
    EXPECT_EQ(draw.text, CardTextFor(plan, item.text));
    EXPECT_EQ(draw.format, item.format);
    EXPECT_TRUE(draw.fontWasLive);
    EXPECT_EQ(draw.fontHeight, item.height);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, CardModePaint,
                         ::testing::Values(CardMode::Solo, CardMode::Duo, CardMode::Squad),
                         [](const ::testing::TestParamInfo<CardMode>& info) {
                           return std::string(ModeName(info.param));
                         });

TEST(CardComposer, SquadTeammateLinesTakeTheID4FieldThird) {
  const auto calls = RecordPaint(SamplePlan(CardMode::Squad));
  std::vector<std::u16string> teammates;
  for (const auto& call : calls) {
    if (call.kind == RecordedCall::kDrawText && call.rect.left == 26) teammates.push_back(call.text);
  }
  EXPECT_EQ(teammates, (std::vector<std::u16string>{u"Alpha", u"Bravo", u"from ID4", u"from ID3"}));
}

TEST(CardComposer, AnEmptyTextDrawsNothingButTheColourIsStillSet) {
  CardPlan plan = SamplePlan(CardMode::Duo);
  plan.playerNames[1].clear();
  const auto calls = RecordPaint(plan);
  int colours = 0;
  for (const auto& call : calls) {
    if (call.kind == RecordedCall::kSetTextColor) ++colours;
    if (call.kind == RecordedCall::kDrawText) {
      EXPECT_NE(call.rect, CardLayoutTable()[8].rect) << "row 9 drawn";
    }
  }
  EXPECT_EQ(colours, 9);
}

std::uint32_t PixelAt(const IImage& image, int x, int y) {
  std::uint32_t word;
  std::memcpy(&word, image.GetBits() + (std::size_t(y) * image.GetWidth() + x) * 4, 4);
  return word;
}

marrowby::test::PictureView View(const IImage& image) {
  return {image.GetBits(), image.GetWidth(), image.GetHeight(), std::size_t(image.GetWidth()) * 4};
}

TEST(CardComposer, TheTemplateFillsTheCanvasAwayFromTheRowsAndEveryPixelIsOpaque) {
  const CardPlan plan = SamplePlan(CardMode::Solo);
  const std::unique_ptr<IImage> card = ComposeCard(plan);
  ASSERT_TRUE(card);
  ASSERT_EQ(card->GetWidth(), kCardWidth);
  ASSERT_EQ(card->GetHeight(), kCardHeight);

  std::unique_ptr<IImage> picture(CreateImage());
  ASSERT_TRUE(picture->LoadFromResource(platform::GetModuleHandleW(nullptr), 145, u"PNG"));

  // Far from every row the card is the template, byte for byte.
  for (auto [x, y] : {std::pair{1900, 10}, {1000, 700}, {5, 1075}}) {
    EXPECT_EQ(PixelAt(*card, x, y), PixelAt(*picture, x, y)) << x << "," << y;
  }
  // Every pixel of the card is opaque again after the text.
  for (int y = 0; y < kCardHeight; y += 7) {
    for (int x = 0; x < kCardWidth; x += 5) {
      ASSERT_EQ(PixelAt(*card, x, y) >> 24, 0xFFu) << x << "," << y;
    }
  }
}

// Each row of each mode, cut out of the card at the place written here (not
// read from the layout) and compared with a golden crop: a row moved,
// resized, recoloured or drawn in another face fails. The sample plans are
// ASCII in the card's own faces, so no fallback font decides the picture.
struct RowCase {
  const char* name;
  CardMode mode;
  platform::RECT rect;
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

const RowCase kRowCases[] = {
    {"solo_name", CardMode::Solo, {86, 60, 615, 133}},
    {"solo_kills", CardMode::Solo, {367, 300, 411, 348}},
    {"solo_reward", CardMode::Solo, {674, 300, 792, 348}},
    {"solo_rank_score", CardMode::Solo, {718, 390, 758, 415}},
    {"solo_kill_score", CardMode::Solo, {718, 417, 758, 442}},
    {"solo_health_score", CardMode::Solo, {718, 445, 758, 470}},
    {"solo_footer_name", CardMode::Solo, {832, 1057, 941, 1069}},
    {"duo_name", CardMode::Duo, {86, 60, 615, 133}},
    {"duo_footer_name", CardMode::Duo, {832, 1057, 941, 1069}},
    {"duo_teammate1", CardMode::Duo, {26, 23, 155, 35}},
    {"duo_teammate2", CardMode::Duo, {26, 60, 155, 72}},
    {"duo_kills", CardMode::Duo, {460, 300, 505, 346}},
    {"duo_reward", CardMode::Duo, {770, 300, 878, 348}},
    {"duo_rank_score", CardMode::Duo, {814, 390, 853, 415}},
    {"duo_kill_score", CardMode::Duo, {814, 417, 853, 442}},
    {"duo_health_score", CardMode::Duo, {814, 445, 853, 470}},
    {"squad_name", CardMode::Squad, {86, 60, 615, 133}},
    {"squad_footer_name", CardMode::Squad, {832, 1057, 941, 1069}},
    {"squad_teammate1", CardMode::Squad, {26, 23, 155, 35}},
    {"squad_teammate2", CardMode::Squad, {26, 60, 155, 72}},
    {"squad_teammate3", CardMode::Squad, {26, 97, 155, 109}},
    {"squad_teammate4", CardMode::Squad, {26, 134, 155, 146}},
    {"squad_kills", CardMode::Squad, {460, 300, 505, 346}},
    {"squad_reward", CardMode::Squad, {770, 300, 878, 348}},
    {"squad_rank_score", CardMode::Squad, {814, 390, 853, 415}},
    {"squad_kill_score", CardMode::Squad, {814, 417, 853, 442}},
    {"squad_health_score", CardMode::Squad, {814, 445, 853, 470}},
};

// Release and asan builds draw these crops identically (measured: no
// channel off). The noise allows a rounding step or two in a blend; a row
// recoloured by 4 levels already fails, as does one moved by a pixel.
constexpr marrowby::test::Tolerance kRowTolerance{.worst = 96, .share = 0.005, .noise = 3};

class CardRow : public ::testing::TestWithParam<RowCase> {
 protected:
  // One card per mode, composed once for all its rows.
  static const IImage& Card(CardMode mode) {
    static std::unique_ptr<IImage> cards[3];
    std::unique_ptr<IImage>& card = cards[int(mode)];
    if (!card) card = ComposeCard(SamplePlan(mode));
    return *card;
  }
};

TEST_P(CardRow, MatchesItsGoldenCrop) {
  const RowCase& c = GetParam();
  EXPECT_TRUE(marrowby::test::MatchesGolden(View(Card(c.mode)).Crop(c.rect),
                                            std::string("tests/card/golden/") + c.name + ".png",
                                            kRowTolerance));
}

INSTANTIATE_TEST_SUITE_P(EveryMode, CardRow, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& info) {
                           return std::string(info.param.name);
                         });

// A pack whose template 145 is not a picture.
class BrokenTemplateModule : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(module_.get(), nullptr); }
  static std::vector<std::uint8_t> Junk() {
    const char junk[] = "\xFF\xD8\xFF but not a JPEG after all";
    return {junk, junk + sizeof junk};
  }
  test::TemplateModule module_{145, Junk()};
};

// A JPEG of one colour, dark red.
std::vector<std::uint8_t> PlainJpeg(int width, int height) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200;
  std::uint8_t* jpeg = nullptr;
  unsigned long jpegSize = 0;
  EXPECT_TRUE(EncodeJpeg(rgb.data(), width, height, &jpeg, &jpegSize, 90));
  std::vector<std::uint8_t> bytes(jpeg, jpeg + jpegSize);
  std::free(jpeg);
  return bytes;
}

// Measured: the two cards' rows are identical.
constexpr marrowby::test::Tolerance kStretchTolerance{};

// A template of another size is stretched over the whole canvas and the
// texts still follow.
TEST(CardComposer, ASmallerTemplateIsStretchedOverTheCanvas) {
  const CardPlan plan = SamplePlan(CardMode::Solo);
  const test::TemplateModule small(145, PlainJpeg(96, 54));
  ASSERT_NE(small.get(), nullptr);
  const std::unique_ptr<IImage> card = ComposeCard(plan, small.get());
  ASSERT_TRUE(card);
  for (auto [x, y] : {std::pair{0, 0}, {1919, 1079}, {960, 700}}) {
    const std::uint32_t pixel = PixelAt(*card, x, y);
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 200, 6) << x << "," << y;
    EXPECT_LE(int(pixel & 0xFF), 6);
    EXPECT_EQ(pixel >> 24, 0xFFu);
  }
  // The faces come from the executable here, so row 1 is drawn in whatever
  // face the lookup substitutes; it is drawn all the same.
  int white = 0;
  for (int y = 60; y < 133; ++y) {
    for (int x = 86; x < 615; ++x) white += (PixelAt(*card, x, y) & 0xFFFFFF) == 0xFFFFFF;
  }
  EXPECT_GT(white, 100);
  // Every row sits where it sits on a template of the card's own size.
  const test::TemplateModule full(145, PlainJpeg(kCardWidth, kCardHeight));
  ASSERT_NE(full.get(), nullptr);
  const std::unique_ptr<IImage> reference = ComposeCard(plan, full.get());
  ASSERT_TRUE(reference);
  for (const CardTextItem* row : CardRowsForMode(plan.mode)) {
    EXPECT_TRUE(marrowby::test::PicturesMatch(View(*card).Crop(row->rect),
                                              View(*reference).Crop(row->rect),
                                              "stretched_template/row" + std::to_string(row->row),
                                              kStretchTolerance));
  }
}

TEST_F(BrokenTemplateModule, PaintsNothingButStillGivesTheCanvas) {
  const std::unique_ptr<IImage> card = ComposeCard(SamplePlan(CardMode::Solo), module_.get());
  ASSERT_TRUE(card);
  const std::uint8_t* bits = card->GetBits();
  const std::size_t bytes = std::size_t(kCardWidth) * kCardHeight * 4;
  std::size_t nonZero = 0;
  for (std::size_t i = 0; i < bytes; ++i) nonZero += bits[i] != 0;
  EXPECT_EQ(nonZero, 0u);
}

TEST_F(BrokenTemplateModule, ThePipelineFallsBackToTheSameUnpaintedCard) {
  const CardPlan plan = SamplePlan(CardMode::Solo);
  CardJpeg piped;
  ASSERT_TRUE(test::EngineCard(plan, module_.get(), 100, piped));
  CardJpeg sequential;
  const std::unique_ptr<IImage> card = ComposeCard(plan, module_.get());
  ASSERT_TRUE(card && EncodeCardJpeg(*card, 100, sequential));
  EXPECT_TRUE(piped == sequential);
}

TEST(CardComposer, AThousandCardsLeaveNothingBehind) {
  const CardPlan plans[] = {SamplePlan(CardMode::Solo), SamplePlan(CardMode::Duo),
                            SamplePlan(CardMode::Squad)};
  // Warm-up: caches (glyphs, fallback faces) fill on the first cards.
  for (const auto& plan : plans) ASSERT_TRUE(ComposeCard(plan));
  const std::size_t objects = platform::GdiLiveObjectCount();
  const std::size_t fonts = platform::PrivateFontRegistrationCount();
  const int files = test::OpenFileCount();
#ifdef __GLIBC__
  const std::size_t heap = mallinfo2().uordblks;
#endif
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(ComposeCard(plans[i % 3]));
  }
  EXPECT_EQ(platform::GdiLiveObjectCount(), objects);
  EXPECT_EQ(platform::PrivateFontRegistrationCount(), fonts);
  EXPECT_EQ(test::OpenFileCount(), files);
  // The sanitizers' allocator keeps its own books (and finds leaks itself);
  // with glibc's, the heap in use must not creep up card after card (the
  // Windows C runtime has no such figure).
#ifdef __GLIBC__
  if (mallinfo2().uordblks != 0) {
    EXPECT_LT(mallinfo2().uordblks, heap + 256 * 1024);
  }
#endif
}

}  // namespace
}  // namespace marrowby
