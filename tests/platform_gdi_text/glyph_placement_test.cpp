// Where glyphs land on a line as GDI places them: simple scripts glyph by
// glyph without kerning, a box for characters no face has.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <string>

#include "platform/gdi/font.h"
#include "platform/gdi/text.h"
#include "text_fixture.h"

namespace marrowby::platform {
namespace {

constexpr std::uint32_t kBackground = 0xFF204060;
constexpr COLORREF kWhite = 0x00FFFFFF;

// Ruda Bold's design advances read straight from the file with FreeType.
class RudaAdvances {
 public:
  RudaAdvances() : bytes_(test::ReadSourceFile("resources/fonts/Ruda-Bold.ttf")) {
    ok_ = FT_Init_FreeType(&library_) == 0 &&
          FT_New_Memory_Face(library_, bytes_.data(), FT_Long(bytes_.size()), 0, &face_) == 0;
  }
  ~RudaAdvances() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  bool ok() const { return ok_; }
  // Sum of round(advance * ppem / upem) over the characters (upem 1000).
  long LineWidth(std::u16string_view text, long ppem) const {
    long width = 0;
    for (char16_t c : text) {
      FT_Fixed advance = 0;
      FT_Get_Advance(face_, FT_Get_Char_Index(face_, c), FT_LOAD_NO_SCALE, &advance);
      width += (2 * advance * ppem + 1000) / 2000;
    }
    return width;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
};

class GlyphPlacement : public ::testing::Test {
 protected:
  test::CardFonts fonts_;
};

int MeasuredWidth(const test::Canvas& canvas, HFONT font, const char16_t* text) {
  test::Selection selected(canvas, font);
  RECT r{0, 0, 0, 0};
  DrawTextW(canvas.dc(), text, -1, &r, DT_CALCRECT);
  return r.right - r.left;
}

// Ruda kerns "Ta" (T's 493 units shrink to 459 before a), "Te", "Yo" and
// "To"; GDI does not apply that.
TEST_F(GlyphPlacement, SimpleScriptsAdvanceByRoundedAdvancesWithoutKerning) {
  RudaAdvances ruda;
  ASSERT_TRUE(ruda.ok());
  test::Canvas canvas(4, 4, 0);
  struct Size {
    int cell;
    long ppem;
  };
  for (const Size size : {Size{80, 60}, Size{15, 11}}) {
    test::CardFont font(u"Ruda", size.cell);
    for (const char16_t* text : {u"Ta", u"Tea", u"Yo.", u"To", u"Tavi_Rosa2026", u"AVATAR"}) {
      const std::u16string_view view(text);
      EXPECT_EQ(MeasuredWidth(canvas, font.get(), text), ruda.LineWidth(view, size.ppem))
          << std::string(view.begin(), view.end()) << " at cell " << size.cell;
    }
  }
}

// Measured on GDI: "Tavi_Rosa2026" in Ruda at cell 80 is 427 pixels wide
// and, drawn in the card's first row, inks x = 86 to 511.
TEST_F(GlyphPlacement, CardNameMatchesGdisExtentAndInk) {
  test::Canvas canvas(660, 160, kBackground);
  test::CardFont font(u"Ruda", 80);
  EXPECT_EQ(MeasuredWidth(canvas, font.get(), u"Tavi_Rosa2026"), 427);
  const auto before = canvas.Snapshot();
  canvas.Draw(font.get(), kWhite, u"Tavi_Rosa2026", RECT{86, 60, 615, 133}, 0);
  const RECT ink = test::ChangedBox(canvas, before);
  EXPECT_NEAR(ink.left, 86, 1);
  EXPECT_NEAR(ink.right - 1, 511, 1);
}

// U+0378 is unassigned: no face has it. Ruda's own missing glyph is empty,
// so the box is ours: 0.6 em of advance, 0.7 em tall on the baseline.
TEST_F(GlyphPlacement, ACharacterNoFaceHasIsDrawnAsABox) {
  struct Case {
    int cell;
    int ppem;
    int ascent;
  };
  for (const Case c : {Case{80, 60, 62}, Case{15, 11, 12}}) {
    SCOPED_TRACE("cell " + std::to_string(c.cell));
    test::CardFont font(u"Ruda", c.cell);
    test::Canvas canvas(200, 100, kBackground);
    const int boxAdvance = (3 * c.ppem + 2) / 5;
    EXPECT_EQ(MeasuredWidth(canvas, font.get(), u"\u0378"), boxAdvance);
    EXPECT_EQ(MeasuredWidth(canvas, font.get(), u"a\u0378b"),
              MeasuredWidth(canvas, font.get(), u"ab") + boxAdvance);

    const auto before = canvas.Snapshot();
    canvas.Draw(font.get(), kWhite, u"\u0378", RECT{10, 5, 190, 95}, 0);
    const RECT ink = test::ChangedBox(canvas, before);
    ASSERT_NE(ink.right, 0) << "nothing drawn";
    EXPECT_GT(ink.left, 10);
    EXPECT_LT(ink.right, 10 + boxAdvance);
    EXPECT_EQ(ink.bottom, 5 + c.ascent);  // standing on the baseline
    EXPECT_NEAR(ink.bottom - ink.top, (7 * c.ppem + 5) / 10, 1);
    // Hollow: the middle of the box keeps the background.
    EXPECT_EQ(canvas.At((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), kBackground);
  }
}

}  // namespace
}  // namespace marrowby::platform
