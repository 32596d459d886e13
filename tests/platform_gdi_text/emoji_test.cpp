// Colour emoji in names: the colour face's bitmaps scaled to the line's
// size, on the base face's baseline, composited premultiplied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/font_registry.h"
#include "platform/gdi/text.h"
#include "text_fixture.h"

namespace marrowby::platform {
namespace {

// The background has distinct channels and full alpha, so written pixels stand out by their alpha
// 0.
constexpr std::uint32_t kBackground = 0xFF204060;
constexpr COLORREF kWhite = 0x00FFFFFF;

class ColourEmoji : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdi::FindColourEmojiFace())
      GTEST_SKIP() << "no colour emoji face installed (Debian: fonts-noto-color-emoji)";
  }
  test::CardFonts fonts_;
};

// Width that DT_CALCRECT reports for the text in the given font, measured from a rectangle at the
// origin; the canvas only provides the DC.
int MeasuredWidth(const test::Canvas& canvas, HFONT font, const std::u16string& text) {
  test::Selection selected(canvas, font);
  RECT r{0, 0, 0, 0};
  DrawTextW(canvas.dc(), text.c_str(), -1, &r, DT_CALCRECT);
  return r.right - r.left;
}

// Noto Color Emoji: upem 2048, winAscent 1900, winDescent 500, every emoji
// 2550 units wide. Cell 80: ppem round(2048 * 80 / 2400) = 68, advance
// round(2550 * 68 / 2048) = 85. Cell 15: ppem 13, advance 16.
TEST_F(ColourEmoji, EachSequenceIsOneGlyphOfTheScaledAdvance) {
  struct Case {
    const char* what;
    std::u16string text;
  };
  const Case cases[] = {
      {"fire", u"\U0001F525"},
      {"family (ZWJ)", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {"flag", u"\U0001F1E8\U0001F1F3"},
      {"skin tone", u"\U0001F44D\U0001F3FD"},
      {"heart with VS16", u"\u2764\uFE0F"},
      {"keycap", u"1\uFE0F\u20E3"},
  };
  // Used only for measuring; nothing is drawn on it.
  test::Canvas canvas(4, 4, 0);
  for (const auto& [cell, advance] : {std::pair{80, 85}, std::pair{15, 16}}) {
    test::CardFont font(u"Ruda", cell);
    for (const Case& c : cases) {
      EXPECT_EQ(MeasuredWidth(canvas, font.get(), c.text), advance) << c.what << " at " << cell;
      // Between letters the sequence adds exactly its advance, so neither the letters around it
      // nor the sequence change width.
      EXPECT_EQ(MeasuredWidth(canvas, font.get(), u"A" + c.text + u"b"),
                MeasuredWidth(canvas, font.get(), u"Ab") + advance)
          << c.what << " between letters at " << cell;
    }
  }
}

TEST_F(ColourEmoji, DrawnInItsOwnColoursWithinTheCellAndWithTheTextAlphaRule) {
  const auto check = [&](const int cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    test::Canvas canvas(200, 3 * cell, kBackground);
    test::CardFont font(u"Ruda", cell);
    // The rectangle leaves one cell of canvas above it and one below.
    const RECT rect{20, cell, 180, 2 * cell};
    const auto before = canvas.Snapshot();
    // White text: any coloured pixel comes from the emoji's own bitmap.
    EXPECT_EQ(canvas.Draw(font.get(), kWhite, u"\U0001F525", rect, DT_NOCLIP), cell);
    const RECT ink = test::ChangedBox(canvas, before);
    ASSERT_NE(ink.right, 0) << "nothing drawn";
    // The advances worked out above the first test; the ink may overrun them by one pixel.
    const int advance = cell == 80 ? 85 : 16;
    EXPECT_GE(ink.left, rect.left);
    EXPECT_LE(ink.right, rect.left + advance + 1);
    EXPECT_GE(ink.top, rect.top - 1);
    EXPECT_LE(ink.bottom, rect.top + cell + 1);
    int coloured = 0;
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x) {
        const std::uint32_t now = canvas.At(x, y);
        const std::size_t i = (std::size_t(y) * canvas.width() + x) * 4;
        const bool touched = std::memcmp(canvas.bits() + i, before.data() + i, 4) != 0;
        if (!touched) continue;
        EXPECT_EQ(now >> 24, 0u) << x << "," << y << ": touched pixels get alpha 0";
        const int r = int(now >> 16 & 0xFF), b = int(now & 0xFF);
        // White text over this background keeps red - blue between -64 (0x20 - 0x60) and 0, so a
        // pixel whose red exceeds its blue by more than 80 comes from the emoji's own colours.
        coloured += r - b > 80;  // the flame's orange
      }
    EXPECT_GT(coloured, cell == 80 ? 400 : 10);
  };
  for (const int cell : {80, 15}) check(cell);
}

}  // namespace
}  // namespace marrowby::platform
