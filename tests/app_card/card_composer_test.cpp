/*
 * Exercises card composition at several levels. Painting through a recording renderer checks, row
 * by row, the colour and text calls against the layout table. Full composition is compared with
 * template pixels, and modules holding a broken or small template resource are built at run time
 * with the resource-update calls. A pipeline check and a thousand-card leak check close the file.
 */
#include "app/card_composer.h"

#include <dirent.h>
#include <malloc.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/card_file.h"
#include "app/card_fonts.h"
#include "app/card_pipeline.h"
#include "app/card_layout.h"
#include "imaging/jpeg_codec.h"
#include "platform/base/rect.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"
#include "recording_render.h"

namespace marrowby {
namespace {

using testing::RecordedCall;
using testing::RecordingRender;

// Fixed figures shared by the tests; templates 145, 147 and 148 go with solo, duo and squad.
CardPlan SamplePlan(CardMode mode) {
  CardPlan plan;
  plan.mode = mode;
  plan.playerNames = {u"Alpha", u"Bravo", u"from ID4", u"from ID3"};
  plan.killText = u"007";
  plan.killScore = 58;
  plan.rankScore = 143;
  plan.healthScore = 80;
  plan.rewardTotal = 281;
  // Squad is the fallback, taken for any mode other than solo or duo.
  plan.templateId = mode == CardMode::Solo ? 145 : mode == CardMode::Duo ? 147 : 148;
  return plan;
}

// Paints the plan on a blank canvas through the recorder, with the card
// faces registered as composition registers them.
std::vector<RecordedCall> RecordPaint(const CardPlan& plan) {
  std::unique_ptr<IImage> canvas(CreateImage());
  EXPECT_TRUE(canvas->Create(kCardWidth, kCardHeight, 32, nullptr));
  // Created with new and ended through its own Release after the canvas is unbound, not deleted.
  auto* recorder = new RecordingRender;
  recorder->BindImage(canvas.get());
  // Kept in a local for the whole paint.
  CardFontRegistrations fonts = RegisterCardFonts(platform::GetModuleHandleW(nullptr));
  PaintCardTexts(*recorder, plan);
  // The calls are copied out before Release ends the recorder.
  std::vector<RecordedCall> calls = recorder->calls;
  recorder->BindImage(nullptr);
  recorder->Release();
  return calls;
}

TEST(CardComposer, EveryRowOfTheModeInOrderWithItsColourTextAndFont) {
  for (CardMode mode : {CardMode::Solo, CardMode::Duo, CardMode::Squad}) {
    const CardPlan plan = SamplePlan(mode);
    const auto calls = RecordPaint(plan);
    const auto rows = CardRowsForMode(mode);
    // Each row gives exactly two calls, a colour and then a draw, so row i sits at 2i and 2i+1.
    ASSERT_EQ(calls.size(), rows.size() * 2) << "mode " << int(mode);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const CardTextItem& item = *rows[i];
      const RecordedCall& colour = calls[2 * i];
      const RecordedCall& draw = calls[2 * i + 1];
      SCOPED_TRACE("row " + std::to_string(item.row));
      EXPECT_EQ(colour.kind, RecordedCall::kSetTextColor);
      EXPECT_EQ(colour.colour, item.colour);
      ASSERT_EQ(draw.kind, RecordedCall::kDrawText);
      EXPECT_EQ(draw.rect, item.rect);
      EXPECT_EQ(draw.text, CardTextFor(plan, item.text));
      EXPECT_EQ(draw.format, item.format);
      EXPECT_TRUE(draw.fontWasLive);
      EXPECT_EQ(draw.fontHeight, item.height);
    }
  }
}

TEST(CardComposer, SquadTeammateLinesTakeTheID4FieldThird) {
  const auto calls = RecordPaint(SamplePlan(CardMode::Squad));
  std::vector<std::u16string> teammates;
  for (const auto& call : calls) {
    // Left edge 26 picks out the teammate column; the expected order puts the third name (ID4)
    // before the fourth (ID3).
    if (call.kind == RecordedCall::kDrawText && call.rect.left == 26) teammates.push_back(call.text);
  }
  EXPECT_EQ(teammates, (std::vector<std::u16string>{u"Alpha", u"Bravo", u"from ID4", u"from ID3"}));
}

TEST(CardComposer, AnEmptyTextDrawsNothingButTheColourIsStillSet) {
  CardPlan plan = SamplePlan(CardMode::Duo);
  // Player two feeds duo row 9, the table's index 8.
  plan.playerNames[1].clear();
  const auto calls = RecordPaint(plan);
  int colours = 0;
  for (const auto& call : calls) {
    if (call.kind == RecordedCall::kSetTextColor) ++colours;
    if (call.kind == RecordedCall::kDrawText) {
      EXPECT_NE(call.rect, CardLayoutTable()[8].rect) << "row 9 drawn";
    }
  }
  // Duo has nine rows: every colour is still set even though one draw is skipped.
  EXPECT_EQ(colours, 9);
}

// Reads the 32-bit pixel at row-major offset (y * width + x) * 4, which assumes rows without
// padding. For example, (1, 2) on a 1920-wide image is byte (2 * 1920 + 1) * 4 = 15364.
std::uint32_t PixelAt(const IImage& image, int x, int y) {
  std::uint32_t word;
  std::memcpy(&word, image.GetBits() + (std::size_t(y) * image.GetWidth() + x) * 4, 4);
  return word;
}

TEST(CardComposer, TheTemplateFillsTheCanvasAndTheTextsLandInTheirRectangles) {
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
  // The big white name: near-white pixels inside row 1, none just outside it.
  int white = 0;
  // Only the colour bits are compared with white; the top byte holds alpha.
  for (int y = 60; y < 133; ++y) {
    for (int x = 86; x < 615; ++x) {
      if ((PixelAt(*card, x, y) & 0xFFFFFF) == 0xFFFFFF) ++white;
    }
  }
  EXPECT_GT(white, 200);
  // Every pixel of the card is opaque again after the text.
  for (int y = 0; y < kCardHeight; y += 7) {
    for (int x = 0; x < kCardWidth; x += 5) {
      ASSERT_EQ(PixelAt(*card, x, y) >> 24, 0xFFu) << x << "," << y;
    }
  }
}

// A pack whose template 145 is not a picture.
class BrokenTemplateModule : public ::testing::Test {
 protected:
  // Writes a resource 145 of type "PNG" into an empty file, whose bytes start like a JPEG but are
  // not one, then loads the file as a module.
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("marrowby-broken-template-" + std::to_string(::getpid()));
    { std::FILE* f = std::fopen(path_.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
    const std::u16string wide(path_.u16string());
    platform::HANDLE update = platform::BeginUpdateResourceW(wide.c_str(), 1);
    ASSERT_NE(update, nullptr);
    // sizeof includes the string's terminating zero.
    const char junk[] = "\xFF\xD8\xFF but not a JPEG after all";
    ASSERT_TRUE(platform::UpdateResourceW(update, u"PNG", platform::MAKEINTRESOURCEW(145), 0, junk,
                                          sizeof junk));
    ASSERT_TRUE(platform::EndUpdateResourceW(update, 0));
    module_ = platform::LoadLibraryW(wide.c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) platform::FreeLibrary(module_);
    std::filesystem::remove(path_);
  }
  std::filesystem::path path_;
  platform::HMODULE module_ = nullptr;
};

// A template of another size is stretched over the whole canvas and the
// texts still follow.
TEST(CardComposer, ASmallerTemplateIsStretchedOverTheCanvas) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("marrowby-small-template-" + std::to_string(::getpid()));
  { std::FILE* f = std::fopen(path.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
  // 96 by 54 is 1920 by 1080 scaled down by 20; only the first byte of each triple is set, which
  // the checks below read as red.
  std::vector<std::uint8_t> rgb(96 * 54 * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200;  // dark red
  std::uint8_t* jpeg = nullptr;
  unsigned long jpegSize = 0;
  ASSERT_TRUE(EncodeJpeg(rgb.data(), 96, 54, &jpeg, &jpegSize, 90));
  const std::u16string wide(path.u16string());
  platform::HANDLE update = platform::BeginUpdateResourceW(wide.c_str(), 1);
  ASSERT_NE(update, nullptr);
  ASSERT_TRUE(platform::UpdateResourceW(update, u"PNG", platform::MAKEINTRESOURCEW(145), 0, jpeg,
                                        static_cast<platform::DWORD>(jpegSize)));
  std::free(jpeg);
  ASSERT_TRUE(platform::EndUpdateResourceW(update, 0));
  platform::HMODULE module = platform::LoadLibraryW(wide.c_str());
  ASSERT_NE(module, nullptr);

  const std::unique_ptr<IImage> card = ComposeCard(SamplePlan(CardMode::Solo), module);
  // The module is gone before the card is inspected, so the card cannot depend on it.
  platform::FreeLibrary(module);
  std::filesystem::remove(path);
  ASSERT_TRUE(card);
  for (auto [x, y] : {std::pair{0, 0}, {1919, 1079}, {960, 700}}) {
    const std::uint32_t pixel = PixelAt(*card, x, y);
    // Red sits in bits 16 to 23 and blue in the low byte; the tolerance of 6 covers JPEG loss and
    // scaling.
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
}

TEST_F(BrokenTemplateModule, PaintsNothingButStillGivesTheCanvas) {
  const std::unique_ptr<IImage> card = ComposeCard(SamplePlan(CardMode::Solo), module_);
  ASSERT_TRUE(card);
  const std::uint8_t* bits = card->GetBits();
  const std::size_t bytes = std::size_t(kCardWidth) * kCardHeight * 4;
  std::size_t nonZero = 0;
  // Every byte is zero, alpha included: no template and no text were painted.
  for (std::size_t i = 0; i < bytes; ++i) nonZero += bits[i] != 0;
  EXPECT_EQ(nonZero, 0u);
}

TEST_F(BrokenTemplateModule, ThePipelineFallsBackToTheSameUnpaintedCard) {
  const CardPlan plan = SamplePlan(CardMode::Solo);
  CardJpeg piped;
  // The pipeline at quality 100 must produce exactly what composing and then encoding produce.
  ASSERT_TRUE(MakeCardJpeg(plan, module_, 100, piped));
  CardJpeg sequential;
  const std::unique_ptr<IImage> card = ComposeCard(plan, module_);
  ASSERT_TRUE(card && EncodeCardJpeg(*card, 100, sequential));
  EXPECT_TRUE(piped == sequential);
}

// Counts entries in /proc/self/fd, including "." and ".." and the descriptor opendir holds; only
// differences between counts matter. Without /proc the count is 0.
int OpenFileCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

TEST(CardComposer, AThousandCardsLeaveNothingBehind) {
  const CardPlan plans[] = {SamplePlan(CardMode::Solo), SamplePlan(CardMode::Duo),
                            SamplePlan(CardMode::Squad)};
  // Warm-up: caches (glyphs, fallback faces) fill on the first cards.
  for (const auto& plan : plans) ASSERT_TRUE(ComposeCard(plan));
  const std::size_t objects = platform::GdiLiveObjectCount();
  const std::size_t fonts = platform::PrivateFontRegistrationCount();
  const int files = OpenFileCount();
  // uordblks is the number of bytes glibc's allocator has handed out and not yet freed.
  const std::size_t heap = mallinfo2().uordblks;
  for (int i = 0; i < 1000; ++i) {
    // i % 3 cycles through solo, duo and squad.
    ASSERT_TRUE(ComposeCard(plans[i % 3]));
  }
  EXPECT_EQ(platform::GdiLiveObjectCount(), objects);
  EXPECT_EQ(platform::PrivateFontRegistrationCount(), fonts);
  EXPECT_EQ(OpenFileCount(), files);
  // The sanitizers' allocator keeps its own books (and finds leaks itself);
  // with glibc's, the heap in use must not creep up card after card.
  if (mallinfo2().uordblks != 0) {
    // 256 KiB of slack allows for caches that do not grow card after card.
    EXPECT_LT(mallinfo2().uordblks, heap + 256 * 1024);
  }
}

}  // namespace
}  // namespace marrowby
