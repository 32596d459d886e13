#include <gtest/gtest.h>

#include "platform/gdi/font_registry.h"
#include "platform/gdi/text.h"
#include "text_fixture.h"

// Pictures of the card's kinds of text, compared with the ones under
// golden/. Drawn on a dark opaque background, transparent mode, then the
// renderer's alpha repair, so the files show what a card would.
namespace marrowby::platform {
namespace {

constexpr std::uint32_t kBackground = 0xFF1E2A36;
constexpr std::uint32_t kFrame = 0xFF5A6A7A;

// Room for antialiasing changes between FreeType releases, none for a glyph
// moved by a pixel or drawn in another face.
constexpr marrowby::test::Tolerance kText{.worst = 96, .share = 0.005, .noise = 8};

::testing::AssertionResult MatchesGolden(const test::Canvas& canvas, const std::string& name) {
  return marrowby::test::MatchesGolden(canvas.picture(),
                                       "tests/platform_gdi_text/golden/" + name + ".png", kText);
}

class GoldenText : public ::testing::Test {
 protected:
  test::CardFonts fonts_;
};

TEST_F(GoldenText, LeftCentreRight) {
  test::Canvas canvas(360, 150, kBackground);
  test::CardFont font(u"Ruda", 30);
  const UINT formats[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  const char16_t* texts[] = {u"Left", u"Centre", u"Right"};
  for (int i = 0; i < 3; ++i) {
    const RECT rect{20, 10 + 46 * i, 340, 10 + 46 * i + 36};
    canvas.Frame(rect, kFrame);
    EXPECT_EQ(canvas.Draw(font.get(), 0x00FFFFFF, texts[i], rect, formats[i]), 30);
  }
  canvas.RepairAlpha();
  EXPECT_TRUE(MatchesGolden(canvas, "align"));
}

TEST_F(GoldenText, CardNameCutAtRectangleEdges) {
  test::Canvas canvas(660, 160, kBackground);
  test::CardFont font(u"Ruda", 80);
  const RECT rect{86, 60, 615, 133};
  canvas.Frame(rect, kFrame);
  EXPECT_EQ(canvas.Draw(font.get(), 0xFFFFFFFF, u"Jiggly_Quayside_Kingpin", rect, 0), 80);
  canvas.RepairAlpha();
  EXPECT_TRUE(MatchesGolden(canvas, "clip"));
}

TEST_F(GoldenText, WidthScaledOverpass) {
  test::Canvas canvas(300, 150, kBackground);
  test::CardFont natural(u"Overpass ExtraBold", 58);
  test::CardFont narrow(u"Overpass ExtraBold", 58, 22);
  test::CardFont score(u"Overpass ExtraBold", 30, 9);
  const RECT a{10, 10, 290, 70};
  const RECT b{10, 80, 200, 140};
  const RECT kills{220, 80, 264, 128};  // the card's kill count box, centred
  const RECT points{240, 10, 280, 35};   // a score line, right-aligned
  for (const RECT& r : {a, b, kills, points}) canvas.Frame(r, kFrame);
  canvas.Draw(natural.get(), 0x00FFFFFF, u"1234567", a, 0);
  canvas.Draw(narrow.get(), 0x00FFFFFF, u"1234567", b, 0);
  canvas.Draw(narrow.get(), 0x00FFFFFF, u"007", kills, DT_CENTER);
  canvas.Draw(score.get(), 0x00BCB8AD, u"283", points, DT_RIGHT);
  canvas.RepairAlpha();
  EXPECT_TRUE(MatchesGolden(canvas, "overpass_width"));
}

TEST_F(GoldenText, ChineseNameInRuda) {
  test::Canvas canvas(560, 110, kBackground);
  test::CardFont font(u"Ruda", 80);
  const RECT rect{10, 15, 550, 95};
  canvas.Frame(rect, kFrame);
  EXPECT_EQ(canvas.Draw(font.get(), 0x00FFFFFF, u"Xu张伟king", rect, 0), 80);
  canvas.RepairAlpha();
  EXPECT_TRUE(MatchesGolden(canvas, "cjk"));
}

// A name with a single emoji, a ZWJ family and a flag, as the card's big
// first row (cell 80) and as a teammate line (cell 15).
TEST_F(GoldenText, EmojiInNames) {
  if (!gdi::FindColourEmojiFace())
    GTEST_SKIP() << "no colour emoji face installed (Debian: fonts-noto-color-emoji)";
  test::Canvas canvas(640, 130, kBackground);
  test::CardFont big(u"Ruda", 80);
  test::CardFont small(u"Ruda", 15);
  const char16_t* name = u"Tavi\U0001F525\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1E8\U0001F1F3";
  const RECT row1{10, 10, 630, 83};
  const RECT teammate{10, 100, 139, 112};
  // The teammate lines sit on a light green bar on the card.
  for (int y = teammate.top - 4; y < teammate.bottom + 4; ++y)
    for (int x = teammate.left - 4; x < teammate.right + 4; ++x) canvas.Set(x, y, 0xFF93B59F);
  canvas.Frame(row1, kFrame);
  canvas.Frame(teammate, kFrame);
  EXPECT_EQ(canvas.Draw(big.get(), 0xFFFFFFFF, name, row1, 0), 80);
  EXPECT_EQ(canvas.Draw(small.get(), 0x002B380C, name, teammate, 0), 15);
  canvas.RepairAlpha();
  EXPECT_TRUE(MatchesGolden(canvas, "emoji"));
}

TEST_F(GoldenText, CrLfLines) {
  test::Canvas canvas(240, 150, kBackground);
  test::CardFont font(u"Ruda", 24);
  const RECT rect{10, 10, 230, 120};
  canvas.Frame(rect, kFrame);
  // Six lines (CR CR leaves an empty fourth); the fifth is cut at the
  // bottom and the sixth not drawn.
  EXPECT_EQ(canvas.Draw(font.get(), 0x00A0E0C0, u"first\r\nsecond\n\rthird\r\rfifth\nsixth",
                        rect, DT_CENTER),
            5 * 24);
  canvas.RepairAlpha();
  EXPECT_TRUE(MatchesGolden(canvas, "crlf"));
}

}  // namespace
}  // namespace marrowby::platform
