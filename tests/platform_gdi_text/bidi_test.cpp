// Right-to-left names are shown in the order the Unicode Bidirectional
// Algorithm gives, worked out by hand below, not in the order typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/font_realization.h"
#include "platform/gdi/text_bidi.h"
#include "platform/gdi/text_shaping.h"
#include "text_fixture.h"

namespace marrowby::platform {
namespace {

struct BidiCase {
  const char* what;
  std::u16string typed;
  std::u16string shown;  // the characters from left to right, before mirroring
};

void PrintTo(const BidiCase& c, std::ostream* out) { *out << c.what; }

// The typed text with each character moved to where the algorithm shows it.
std::u16string Shown(const std::u16string& typed) {
  const std::vector<std::uint8_t> levels = gdi::BidiLevels(typed);
  if (levels.empty()) return typed;
  std::u16string shown;
  for (std::size_t i : gdi::VisualOrder(levels)) shown.push_back(typed[i]);
  return shown;
}

class BidiOrder : public ::testing::TestWithParam<BidiCase> {};

TEST_P(BidiOrder, IsTheAlgorithms) {
  EXPECT_EQ(Shown(GetParam().typed), GetParam().shown);
}

// Each expected order by the rules: the paragraph takes its first strong
// character's direction; Arabic-script digits after Arabic letters (and
// Arabic-Indic ones anywhere) are Arabic numbers, one level above right to
// left text; a neutral between two directions takes the paragraph's; a
// bracket pair takes the direction of what it encloses when the text
// before it agrees, else the paragraph's.
INSTANTIATE_TEST_SUITE_P(
    Names, BidiOrder,
    ::testing::Values(
        BidiCase{"arabic_then_digits", u"محمد_99", u"99_دمحم"},
        BidiCase{"hebrew_then_latin", u"שלום Tavi", u"Tavi םולש"},
        BidiCase{"latin_then_arabic", u"Tavi علي", u"Tavi يلع"},
        BidiCase{"arabic_indic_digits", u"علي ١٢٣", u"١٢٣ يلع"},
        BidiCase{"latin_numbers_around_arabic", u"Tavi 12 علي 34", u"Tavi 12 34 يلع"},
        BidiCase{"hebrew_in_brackets", u"abc (שלום) def", u"abc (םולש) def"},
        BidiCase{"latin_in_brackets_of_hebrew", u"שלום (abc)", u")abc( םולש"},
        BidiCase{"right_to_left_mark_first", u"\u200F12 ab", u"ab 12\u200F"},
        BidiCase{"no_right_to_left_at_all", u"Tavi_小明 12", u"Tavi_小明 12"}),
    [](const ::testing::TestParamInfo<BidiCase>& info) { return std::string(info.param.what); });

TEST(BidiLevels, OnlyLinesThatMayRunRightToLeftAreLookedAt) {
  for (const std::u16string& text : {std::u16string(u"Tavi_Rosa"), std::u16string(u"星河守望者"),
                                     std::u16string(u"สมชาย 🔥"), std::u16string(u"")}) {
    EXPECT_FALSE(gdi::MayRunRightToLeft(text));
    EXPECT_TRUE(gdi::BidiLevels(text).empty());
  }
  // U+10900 (Phoenician) is a supplementary right-to-left letter.
  for (const std::u16string& text : {std::u16string(u"a\u05D0"), std::u16string(u"\u202Eab"),
                                     std::u16string(u"x\U00010900")}) {
    EXPECT_TRUE(gdi::MayRunRightToLeft(text));
  }
  // Both units of a surrogate pair carry the character's level.
  EXPECT_EQ(gdi::BidiLevels(u"\U00010900\U00010901a"), (std::vector<std::uint8_t>{1, 1, 1, 1, 2}));
}

// The first strong character decides; digits and punctuation are not strong.
TEST(BidiParagraph, TakesTheFirstStrongCharactersDirection) {
  EXPECT_TRUE(gdi::IsRightToLeftParagraph(u"שלום Tavi"));
  EXPECT_TRUE(gdi::IsRightToLeftParagraph(u"99_محمد"));
  EXPECT_FALSE(gdi::IsRightToLeftParagraph(u"Tavi שלום"));
  EXPECT_FALSE(gdi::IsRightToLeftParagraph(u"12 34"));
  EXPECT_FALSE(gdi::IsRightToLeftParagraph(u""));
}

class BidiShaping : public ::testing::Test {
 protected:
  test::CardFonts fonts_;
};

// Glyphs of a shaped line from left to right, each as the character it is
// the character map's glyph for in its own face (0 when none of `chars`).
std::u16string LeftToRight(const gdi::ShapedLine& line, std::u16string_view chars) {
  std::vector<gdi::PlacedGlyph> glyphs = line.glyphs;
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const gdi::PlacedGlyph& a, const gdi::PlacedGlyph& b) { return a.x < b.x; });
  std::u16string out;
  for (const gdi::PlacedGlyph& g : glyphs) {
    char16_t found = u'?';
    for (char16_t c : chars)
      if (g.font->GlyphFor(c) == g.glyph) found = c;
    out.push_back(found);
  }
  return out;
}

// Hebrew letters keep their forms, so the glyphs can be read back.
TEST_F(BidiShaping, AMixedNameIsLaidOutInVisualOrder) {
  ASSERT_TRUE(fonts_.ok());
  for (const int cell : {80, 15}) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    auto font = gdi::RealizeFont({cell, 0, 400, false, u"Ruda"});
    ASSERT_TRUE(font);
    const std::u16string typed = u"שלום (Tavi)";
    const gdi::ShapedLine line = gdi::ShapeLine(*font, typed);
    // The paragraph is right to left: the Hebrew word at the right end,
    // read from the right; "Tavi" left to right in brackets that take the
    // paragraph's direction, so each is drawn mirrored.
    EXPECT_EQ(LeftToRight(line, u"שלוםTavi ()"), u"(Tavi) םולש");
    // Laid out without gaps or overlaps: the line is as wide as before.
    int sum = 0;
    for (const char16_t c : typed) {
      const std::u16string one(1, c);
      sum += gdi::ShapeLine(*font, one).width;
    }
    EXPECT_EQ(line.width, sum);
  }
}

// Arabic letters join, so their glyphs are not the character map's; the
// digits and the underscore are, and must stand left of every letter.
TEST_F(BidiShaping, DigitsAfterAnArabicNameStandAtItsLeft) {
  ASSERT_TRUE(fonts_.ok());
  auto font = gdi::RealizeFont({80, 0, 400, false, u"Ruda"});
  ASSERT_TRUE(font);
  const gdi::ShapedLine line = gdi::ShapeLine(*font, u"محمد_99");
  const std::u16string order = LeftToRight(line, u"_9");
  ASSERT_GT(order.size(), 3u);
  EXPECT_EQ(order.substr(0, 3), u"99_");
  EXPECT_EQ(order.find_first_not_of(u'?', 3), std::u16string::npos) << "a letter left of the digits";
}

}  // namespace
}  // namespace marrowby::platform
