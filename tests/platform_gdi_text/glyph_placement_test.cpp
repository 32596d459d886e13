// Where glyphs land on a line as GDI places them: simple scripts glyph by
// glyph without kerning, a box for characters no face has.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/harfbuzz_library.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_shaping.h"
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
  const auto check = [&](const Case c) {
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
  };
  for (const Case c : {Case{80, 60, 62}, Case{15, 11, 12}}) check(c);
}

// The box of pixels that differ from `before` between columns x0 and x1.
RECT ChangedBoxIn(const test::Canvas& canvas, const std::vector<std::uint8_t>& before, int x0,
                  int x1) {
  RECT box{x1, canvas.height(), x0, 0};
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = std::max(0, x0); x < std::min(canvas.width(), x1); ++x) {
      const std::size_t i = (std::size_t(y) * canvas.width() + x) * 4;
      if (std::memcmp(canvas.bits() + i, before.data() + i, 4) == 0) continue;
      box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                 std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
    }
  return box.right == x0 ? RECT{} : box;
}

// One more mark on a base: drawn with and without it, the pixels that change
// must lie over the base (not on a neighbour) and clear of the ink already
// there, above it or below it by the mark's kind; the line keeps its width.
// Ruda has U+0301 to U+0303 but no mark anchors for them; Noto Sans CJK has
// U+0301, so 张 takes its acute from the face that draws it.
TEST_F(GlyphPlacement, StackedMarksSitOnTheirBase) {
  struct Case {
    const char* what;
    std::u16string before;
    std::u16string base;  // with the marks it already carries
    std::u16string mark;
    std::u16string after;
    bool below;
  };
  const Case cases[] = {
      {"circumflex over a precomposed a-acute", u"Z", u"a\u0301", u"\u0302", u"lgo", false},
      {"tilde as a third mark", u"Z", u"a\u0301\u0302", u"\u0303", u"lgo", false},
      {"a first mark", u"", u"q", u"\u0302", u"x", false},
      {"a mark below", u"", u"b", u"\u0323", u"lo", true},
      {"mark on a fallback base", u"Xu", u"\u5F20", u"\u0301", u"wei", false},
  };
  for (const int cell : {80, 15}) {
    test::CardFont font(u"Ruda", cell);
    const auto check = [&](const Case& c) {
      SCOPED_TRACE(std::string(c.what) + " at cell " + std::to_string(cell));
      const std::u16string without = c.before + c.base + c.after;
      const std::u16string with = c.before + c.base + c.mark + c.after;
      test::Canvas canvas(700, 3 * cell, kBackground);
      const RECT rect{10, cell, 690, 3 * cell};
      const int x0 = 10 + MeasuredWidth(canvas, font.get(), c.before.c_str());
      const int x1 = 10 + MeasuredWidth(canvas, font.get(), (c.before + c.base).c_str());
      EXPECT_EQ(MeasuredWidth(canvas, font.get(), with.c_str()),
                MeasuredWidth(canvas, font.get(), without.c_str()));

      const auto blank = canvas.Snapshot();
      canvas.Draw(font.get(), kWhite, without.c_str(), rect, DT_NOCLIP);
      const RECT baseInk = ChangedBoxIn(canvas, blank, x0, x1);
      const auto drawn = canvas.Snapshot();
      std::memcpy(canvas.bits(), blank.data(), blank.size());
      canvas.Draw(font.get(), kWhite, with.c_str(), rect, DT_NOCLIP);
      const RECT added = test::ChangedBox(canvas, drawn);
      ASSERT_NE(added.right, 0) << "the mark changed nothing";
      const int slack = cell / 15 + 1;
      EXPECT_GE(added.left, x0 - slack);
      EXPECT_LE(added.right, x1 + slack);
      if (c.below)
        EXPECT_GE(added.top, baseInk.bottom - 1);
      else
        EXPECT_LE(added.bottom, baseInk.top + 1);
    };
    for (const Case& c : cases) check(c);
  }
}

// HarfBuzz's own shaping of a whole text in one face, read afresh from the
// face's file: glyphs and positions in font units.
struct ReferenceShaping {
  std::vector<hb_glyph_info_t> infos;
  std::vector<hb_glyph_position_t> positions;
};

ReferenceShaping ShapeWithHarfBuzz(const gdi::FaceSource& source, std::u16string_view text) {
  const gdi::HarfBuzzFunctions* hb = gdi::HarfBuzz();
  std::ifstream in(source.path(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  hb_blob_t* blob = hb->blob_create(bytes.data(), unsigned(bytes.size()), HB_MEMORY_MODE_READONLY,
                                    nullptr, nullptr);
  hb_face_t* face = hb->face_create(blob, unsigned(source.index()));
  hb_font_t* font = hb->font_create(face);
  hb_buffer_t* buffer = hb->buffer_create();
  hb->buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                       int(text.size()));
  hb->buffer_guess_segment_properties(buffer);
  hb->shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb->buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb->buffer_get_glyph_positions(buffer, nullptr);
  ReferenceShaping shaped{{infos, infos + count}, {positions, positions + count}};
  hb->buffer_destroy(buffer);
  hb->font_destroy(font);
  hb->face_destroy(face);
  hb->blob_destroy(blob);
  return shaped;
}

// Marks take the face's own positions: each mark's place relative to the
// glyph it sits on (the nearest one before it that advances) is HarfBuzz's
// for the same face and text, to a pixel of rounding. The card's rows draw
// these in a fallback face (Ruda has no Devanagari); a mark moved by the
// card's own stacking, or a cluster split across faces, shows as a
// difference. गुरु and अर्जुन were drawn with ु above ग and ज.
TEST_F(GlyphPlacement, MarksAreWhereTheFacePutsThem) {
  ASSERT_NE(gdi::HarfBuzz(), nullptr) << gdi::HarfBuzzLoadError();
  struct Case {
    const char* what;
    std::u16string text;
  };
  const Case cases[] = {
      {"guru: u below ga", u"\u0917\u0941\u0930\u0941"},
      {"arjun: a conjunct, u below ja", u"\u0905\u0930\u094D\u091C\u0941\u0928"},
      {"ku: u below ka", u"\u0915\u0941"},
      {"uu below ja, candrabindu above", u"\u091C\u0942\u0901"},
      {"o with three marks above and three below",
       u"o\u0302\u0303\u0308\u0323\u0324\u0330"},
  };
  for (const int cell : {80, 15}) {
    auto font = gdi::RealizeFont({cell, 0, 400, false, u"Ruda"});
    ASSERT_TRUE(font);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at cell " + std::to_string(cell));
      const gdi::ShapedLine line = gdi::ShapeLine(*font, c.text);
      ASSERT_FALSE(line.glyphs.empty());
      gdi::RealizedFont* face = line.glyphs.front().font;
      for (const gdi::PlacedGlyph& glyph : line.glyphs) ASSERT_EQ(glyph.font, face) << "split";
      const ReferenceShaping reference = ShapeWithHarfBuzz(face->source(), c.text);
      ASSERT_EQ(line.glyphs.size(), reference.infos.size());
      std::size_t base = 0;
      int advanceSinceBase = 0;  // font units, from the base's pen to this glyph's
      for (std::size_t g = 0; g < line.glyphs.size(); ++g) {
        const hb_glyph_position_t& pos = reference.positions[g];
        EXPECT_EQ(line.glyphs[g].glyph, reference.infos[g].codepoint) << "glyph " << g;
        if (g > 0 && pos.x_advance == 0) {
          const hb_glyph_position_t& basePos = reference.positions[base];
          const int dx = face->UnitsToPixelsX(advanceSinceBase + pos.x_offset - basePos.x_offset);
          const int dy = -face->UnitsToPixelsY(pos.y_offset - basePos.y_offset);
          EXPECT_NEAR(line.glyphs[g].x - line.glyphs[base].x, dx, 1) << "mark " << g;
          EXPECT_NEAR(line.glyphs[g].y - line.glyphs[base].y, dy, 1) << "mark " << g;
        } else {
          base = g;
          advanceSinceBase = 0;
        }
        advanceSinceBase += pos.x_advance;
      }
    }
  }
  // Noto Sans CJK has no U+0302: the cluster stays in the face of 张 (its
  // missing glyph for the circumflex) rather than take a mark from another
  // face, which has no anchor on 张.
  auto font = gdi::RealizeFont({80, 0, 400, false, u"Ruda"});
  const gdi::ShapedLine line = gdi::ShapeLine(*font, u"\u5F20\u0301\u0302");
  for (const gdi::PlacedGlyph& glyph : line.glyphs) EXPECT_EQ(glyph.font, line.glyphs[0].font);
}

// A mark that would hang past the rectangle is moved back inside, not cut:
// the rectangle ends two pixels above the dot below (U+0323), or starts two
// pixels below the top of the breve above (U+0306; the line then stands on
// the rectangle's bottom, DT_BOTTOM, so that only the top edge moves).
// Neither has a precomposed form with x, so each stays a mark.
TEST_F(GlyphPlacement, MarksPastTheRectangleAreMovedInsideNotCut) {
  test::CardFont font(u"Ruda", 80);
  struct Case {
    const char* what;
    std::u16string mark;
    bool below;
  };
  const Case cases[] = {
      {"dot below", u"\u0323", true},
      {"breve above", u"\u0306", false},
  };
  const auto inked = [](const test::Canvas& canvas, const std::vector<std::uint8_t>& before) {
    int count = 0;
    for (std::size_t i = 0; i < before.size(); i += 4)
      count += std::memcmp(canvas.bits() + i, before.data() + i, 4) != 0;
    return count;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UINT anchor = c.below ? 0u : UINT(DT_SINGLELINE | DT_BOTTOM);
    const std::u16string with = u"x" + c.mark;
    test::Canvas canvas(200, 240, kBackground);
    const RECT free{20, 60, 180, 200};
    const auto blank = canvas.Snapshot();
    canvas.Draw(font.get(), kWhite, u"x", free, anchor | DT_NOCLIP);
    const RECT baseInk = test::ChangedBox(canvas, blank);
    const int baseCount = inked(canvas, blank);
    std::memcpy(canvas.bits(), blank.data(), blank.size());
    canvas.Draw(font.get(), kWhite, with.c_str(), free, anchor | DT_NOCLIP);
    const RECT allInk = test::ChangedBox(canvas, blank);
    const int markCount = inked(canvas, blank) - baseCount;
    ASSERT_GT(markCount, 0);
    ASSERT_TRUE(c.below ? allInk.bottom > baseInk.bottom : allInk.top < baseInk.top);

    // Clipped to a rectangle that would cut the mark by two pixels: all of
    // the mark is still drawn, its edge on the rectangle's.
    RECT row = free;
    if (c.below)
      row.bottom = allInk.bottom - 2;
    else
      row.top = allInk.top + 2;
    std::memcpy(canvas.bits(), blank.data(), blank.size());
    canvas.Draw(font.get(), kWhite, with.c_str(), row, anchor);
    const RECT clippedInk = test::ChangedBox(canvas, blank);
    if (c.below)
      EXPECT_EQ(clippedInk.bottom, row.bottom);
    else
      EXPECT_EQ(clippedInk.top, row.top);
    EXPECT_EQ(inked(canvas, blank), baseCount + markCount) << "a mark cut, or run into its base";
  }
}

}  // namespace
}  // namespace marrowby::platform

namespace marrowby::platform {
namespace {

struct PlainLine {
  const char* what;
  const char16_t* face;
  int height;
  int width;
  std::u16string text;
};

class PlainLines : public ::testing::TestWithParam<PlainLine> {
 protected:
  test::CardFonts fonts_;
};

// A plain line skips HarfBuzz: its glyphs, places and width must be the
// shaper's.
TEST_P(PlainLines, AreWhereTheShaperPutsThem) {
  const PlainLine& c = GetParam();
  auto font = gdi::RealizeFont({c.height, c.width, 400, false, c.face});
  ASSERT_TRUE(font);
  const gdi::ShapedLine plain = gdi::ShapeLine(*font, c.text);
  const gdi::ShapedLine shaped = gdi::ShapeLineWithShaper(*font, c.text);
  EXPECT_EQ(plain.width, shaped.width);
  ASSERT_EQ(plain.glyphs.size(), shaped.glyphs.size());
  for (std::size_t g = 0; g < plain.glyphs.size(); ++g) {
    SCOPED_TRACE(::testing::Message() << "glyph " << g << " (" << plain.glyphs[g].glyph << " at "
                                      << plain.glyphs[g].x << ", shaped " << shaped.glyphs[g].glyph
                                      << " at " << shaped.glyphs[g].x << ")");
    EXPECT_EQ(plain.glyphs[g].font, shaped.glyphs[g].font);
    EXPECT_EQ(plain.glyphs[g].glyph, shaped.glyphs[g].glyph);
    EXPECT_EQ(plain.glyphs[g].x, shaped.glyphs[g].x);
    EXPECT_EQ(plain.glyphs[g].y, shaped.glyphs[g].y);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CardFaces, PlainLines,
    ::testing::Values(PlainLine{"ruda_names", u"Ruda", 80, 0, u"Tavi_Rosa2026 Alpha-Bravo"},
                      PlainLine{"ruda_latin", u"Ruda", 15, 0, u"Zoë Ünal Łukasz Trần ŞtefanǅĲ"},
                      PlainLine{"ruda_punctuation", u"Ruda", 30, 0, u"fi ffl AV Wa To “x” — …"},
                      PlainLine{"ruda_cjk", u"Ruda", 80, 0, u"星河守望者 ひらがな カタカナ 한국"},
                      PlainLine{"overpass_digits", u"Overpass ExtraBold", 58, 0, u"0123456789"},
                      PlainLine{"overpass_narrow", u"Overpass ExtraBold", 58, 22, u"007"},
                      PlainLine{"overpass_text", u"Overpass ExtraBold", 30, 0, u"#1/24 2,967 26:30"}),
    [](const ::testing::TestParamInfo<PlainLine>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace marrowby::platform
