// Names in the scripts of the installed Noto core faces draw real glyphs, in
// a weight near the card face's, never the missing-glyph box.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/font_realization.h"
#include "platform/gdi/text_shaping.h"
#include "text_fixture.h"

namespace marrowby::platform {
namespace {

struct ScriptName {
  const char* script;
  std::u16string name;
};

void PrintTo(const ScriptName& c, std::ostream* out) { *out << c.script; }

class ScriptCoverage : public ::testing::TestWithParam<ScriptName> {
 protected:
  test::CardFonts fonts_;
};

// Ruda (bold, weight class 700) at the big name's and the teammate rows'
// sizes; Overpass ExtraBold (800) as the kill count is drawn.
TEST_P(ScriptCoverage, DrawsEveryCharacterFromAFaceThatHasIt) {
  ASSERT_TRUE(fonts_.ok());
  struct Row {
    const char16_t* face;
    int height;
    int width;
  };
  for (const Row row : {Row{u"Ruda", 80, 0}, Row{u"Ruda", 15, 0}, Row{u"Overpass ExtraBold", 58, 22}}) {
    SCOPED_TRACE(::testing::Message() << "cell " << row.height);
    auto font = gdi::RealizeFont({row.height, row.width, 400, false, row.face});
    ASSERT_TRUE(font);
    const gdi::ShapedLine line = gdi::ShapeLine(*font, GetParam().name);
    ASSERT_FALSE(line.glyphs.empty());
    for (const gdi::PlacedGlyph& glyph : line.glyphs) {
      EXPECT_NE(glyph.glyph, 0u) << "a missing glyph at x " << glyph.x;
      // The face as drawn is bold; so is its fallback, where the script has
      // a bold face at all.
      EXPECT_GE(glyph.font->source().weightClass, 600) << glyph.font->source().path();
    }
    EXPECT_GT(line.width, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    NotoCore, ScriptCoverage,
    ::testing::Values(ScriptName{"Devanagari", u"अर्जुन"}, ScriptName{"Devanagari_digits", u"७"},
                      ScriptName{"Bengali", u"অর্জুন"}, ScriptName{"Tamil", u"அருண்"},
                      ScriptName{"Thai", u"สมชาย"}, ScriptName{"Ethiopic", u"አበበ"},
                      ScriptName{"Georgian", u"გიორგი"}, ScriptName{"Armenian", u"Արամ"},
                      ScriptName{"Hebrew", u"שלום"}, ScriptName{"Arabic", u"محمد"},
                      ScriptName{"Gujarati", u"અર્જુન"}, ScriptName{"Khmer", u"សុខា"},
                      ScriptName{"Sinhala", u"කමල්"}, ScriptName{"Lao", u"ສົມ"}),
    [](const ::testing::TestParamInfo<ScriptName>& info) { return std::string(info.param.script); });

}  // namespace
}  // namespace marrowby::platform
