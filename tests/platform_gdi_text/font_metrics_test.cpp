#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <limits>
#include <string>

#include "platform/gdi/font.h"
#include "platform/gdi/font_object.h"
#include "platform/gdi/font_realization.h"
#include "platform/gdi/text.h"
#include "text_fixture.h"

namespace marrowby::platform {
namespace {

// Expected values worked out by hand from the faces' tables:
// Ruda Bold: upem 1000, winAscent 1030, winDescent 295 (cell 1325),
//   xAvgCharWidth 541.
// Overpass ExtraBold: upem 2000, winAscent 2316, winDescent 756 (cell 3072),
//   xAvgCharWidth 1242.
struct MetricsCase {
  const char* what;
  const char16_t* face;
  int height;
  int width;
  int ppem;  // seen as tmHeight - tmInternalLeading
  int ascent;
  int descent;
  int averageWidth;
};

const MetricsCase kMetrics[] = {
    // ppem = round(1000 * 80 / 1325) = 60; descent = round(295 * 80 / 1325) = 18.
    {"card name, cell 80", u"Ruda", 80, 0, 60, 62, 18, 32},
    {"teammate name, cell 15", u"Ruda", 15, 0, 11, 12, 3, 6},
    // Em height: ascent round(1030 * 60 / 1000) = 62, descent round(17.7) = 18.
    {"em height 60", u"Ruda", -60, 0, 60, 62, 18, 32},
    {"height 0 is a cell of 16", u"Ruda", 0, 0, 12, 12, 4, 6},
    // round(2000 * 58 / 3072) = 38; round(3072 * 38 / 2000) = 58 fits.
    {"kill count, cell 58 width 22", u"Overpass ExtraBold", 58, 22, 38, 44, 14, 22},
    // round(2000 * 30 / 3072) = 20 would make a cell of 31 > 30: one less.
    {"score, cell 30 width 9", u"Overpass ExtraBold", 30, 9, 19, 23, 7, 9},
    // A width far beyond 100 x the height is ignored.
    {"absurd width", u"Overpass ExtraBold", 30, 100000, 19, 23, 7, 12},
};

TEST(TextMetrics, FollowGdiCellAndEmHeightRules) {
  test::CardFonts fonts;
  ASSERT_TRUE(fonts.ok());
  test::Canvas canvas(4, 4, 0);
  const auto check = [&](const MetricsCase& c) {
    SCOPED_TRACE(c.what);
    test::CardFont font(c.face, c.height, c.width);
    test::Selection selected(canvas, font.get());
    TEXTMETRICW m;
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &m));
    EXPECT_EQ(m.tmAscent, c.ascent);
    EXPECT_EQ(m.tmDescent, c.descent);
    EXPECT_EQ(m.tmHeight, c.ascent + c.descent);
    EXPECT_EQ(m.tmHeight - m.tmInternalLeading, c.ppem);
    EXPECT_EQ(m.tmAveCharWidth, c.averageWidth);
  };
  for (const MetricsCase& c : kMetrics) check(c);
}

TEST(TextMetrics, BoldFaceAskedWithNormalWeightIsNotEmboldened) {
  test::CardFonts fonts;
  test::CardFont ruda(u"Ruda", 80);
  test::CardFont plain(u"Overpass ExtraBold", 58);
  test::CardFont heavy(u"Overpass ExtraBold", 58, 0, FW_BOLD);
  test::Canvas canvas(4, 4, 0);
  {
    test::Selection selected(canvas, ruda.get());
    TEXTMETRICW m;
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &m));
    EXPECT_EQ(m.tmWeight, 700);  // the face's own weight class
  }
  // Emboldening a face not flagged bold widens each advance by one pixel.
  RECT a{0, 0, 0, 0};
  RECT b{0, 0, 0, 0};
  {
    test::Selection selected(canvas, plain.get());
    DrawTextW(canvas.dc(), u"0000", -1, &a, DT_CALCRECT);
  }
  {
    test::Selection selected(canvas, heavy.get());
    DrawTextW(canvas.dc(), u"0000", -1, &b, DT_CALCRECT);
  }
  EXPECT_EQ(b.right, a.right + 4);
}

// Every size of a face draws with the one FreeType face of its source, each
// through its own size object: drawing in one size must not leave the next
// glyph of another size at the wrong scale, whichever was made or used last.
TEST(TextMetrics, SizesOfOneFaceKeepTheirOwnScale) {
  test::CardFonts fonts;
  ASSERT_TRUE(fonts.ok());
  // Sizes no other test asks, so both realisations and their glyphs are new.
  gdi::FontRequest large{77, 0, FW_NORMAL, false, u"Ruda"};
  gdi::FontRequest small{13, 0, FW_NORMAL, false, u"Ruda"};
  auto a = gdi::RealizeFont(large);
  auto b = gdi::RealizeFont(small);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(&a->source(), &b->source());
  const auto inkHeight = [](gdi::RealizedFont& font, char32_t c) {
    return font.Ink(font.GlyphFor(c)).height;
  };
  // b was made last; a draws first, then each in turn.
  const int aH = inkHeight(*a, U'H');
  const int bH = inkHeight(*b, U'H');
  const int aE = inkHeight(*a, U'E');
  const int bE = inkHeight(*b, U'E');
  const double ratio = double(a->metrics().ppem) / b->metrics().ppem;
  for (auto [big, little] : {std::pair{aH, bH}, std::pair{aE, bE}}) {
    ASSERT_GT(little, 0);
    EXPECT_NEAR(double(big) / little, ratio, 0.2 * ratio) << big << " against " << little;
  }
}

// Line width of "1111" from the face's own advance of '1'.
TEST(TextMetrics, WidthScalingCeilsEachScaledAdvance) {
  test::CardFonts fonts;
  const auto bytes = test::ReadSourceFile("resources/fonts/Overpass-ExtraBold.ttf");
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
  FT_Fixed advance = 0;
  FT_Get_Advance(face, FT_Get_Char_Index(face, '1'), FT_LOAD_NO_SCALE, &advance);
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // Cell 58: ppem 38, natural average round(1242 * 38 / 2000) = 24.
  const long natural = (advance * 38 * 2 + 2000) / 4000;                // rounded
  const long scaled = (advance * 38 * 22 + 2000 * 24 - 1) / (2000 * 24);  // ceil
  test::Canvas canvas(4, 4, 0);
  struct Case {
    int width;
    long perDigit;
  };
  for (const Case& c : {Case{0, natural}, Case{22, scaled}}) {
    test::CardFont font(u"Overpass ExtraBold", 58, c.width);
    test::Selection selected(canvas, font.get());
    RECT r{10, 0, 10, 0};
    EXPECT_EQ(DrawTextW(canvas.dc(), u"1111", -1, &r, DT_CALCRECT), 58);
    EXPECT_EQ(r.right - r.left, 4 * c.perDigit) << "width " << c.width;
  }
  EXPECT_LT(scaled, natural);
}

TEST(TextMetrics, DefaultFontWhenNoneSelectedAndHugeSizesClamped) {
  test::Canvas canvas(4, 4, 0);
  TEXTMETRICW m;
  ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &m));
  EXPECT_EQ(m.tmHeight, 16);
  EXPECT_FALSE(GetTextMetricsW(canvas.dc(), nullptr));
  EXPECT_FALSE(GetTextMetricsW(nullptr, &m));

  for (int height : {1, -1, 1 << 30, -(1 << 30), std::numeric_limits<int>::min()}) {
    test::CardFont font(u"Ruda", height, -5);
    test::Selection selected(canvas, font.get());
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &m)) << height;
    EXPECT_GT(m.tmHeight, 0) << height;
    EXPECT_LE(m.tmHeight, 2 * gdi::kMaxFontHeight) << height;
  }
}

}  // namespace
}  // namespace marrowby::platform
