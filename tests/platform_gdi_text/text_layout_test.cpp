/*
 * Tests the line logic behind text drawing with no DC or font involved. SplitLines turns a string
 * into lines. LayoutText takes the line widths, one shared line height, a rectangle and a format,
 * and returns placed lines, the result height and, for DT_CALCRECT, the bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/text_layout.h"

namespace marrowby::platform::gdi {
namespace {

TEST(SplitLines, BreaksAtCrLfAndTheirPairs) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  // CR LF and LF CR each count as one break, while CR CR or LF LF leave an empty line between
  // them. Passing true joins everything into one line.
  const Case cases[] = {
      {u"one", {u"one"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\n\rb", {u"a", u"b"}},
      {u"a\rb\nc", {u"a", u"b", u"c"}},
      {u"a\r\rb", {u"a", u"", u"b"}},
      {u"a\n\nb", {u"a", u"", u"b"}},
      {u"a\r\n\r\nb", {u"a", u"", u"b"}},
      {u"a\n", {u"a"}},  // a final break adds no line
      {u"\n", {u""}},
      {u"\r\n\r\n", {u"", u""}},
      {u"A&B", {u"A&B"}},  // no mnemonic prefixes
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitLines(c.text, false), c.lines) << std::string(c.text.begin(), c.text.end());
  EXPECT_EQ(SplitLines(u"a\r\nb\nc", true), std::vector<std::u16string>{u"abc"});
}

TEST(LayoutText, AlignsEachLineInTheRectangle) {
  struct Case {
    const char* what;
    UINT format;
    RECT rect;
    int expectedX;
  };
  // For a 30-wide line, centre adds half the spare width, rounded down: 10+(100-30)/2=45, and a
  // 101-wide rectangle still gives 45. In a 10-wide rectangle the spare is -20, so the line starts
  // at 0.
  const Case cases[] = {
      {"left", DT_LEFT, {10, 5, 110, 105}, 10},
      {"centre", DT_CENTER, {10, 5, 110, 105}, 45},
      {"centre truncates", DT_CENTER, {10, 5, 111, 105}, 45},
      {"centre, wider than the rectangle", DT_CENTER, {10, 5, 20, 105}, 0},
      {"right", DT_RIGHT, {10, 5, 110, 105}, 80},
  };
  const auto check = [&](const Case& c) {
    const TextBlock block = LayoutText({30}, 20, c.rect, c.format);
    ASSERT_EQ(block.lines.size(), 1u) << c.what;
    EXPECT_EQ(block.lines[0].x, c.expectedX) << c.what;
    EXPECT_EQ(block.lines[0].top, c.rect.top) << c.what;
    EXPECT_EQ(block.result, 20) << c.what;
  };
  for (const Case& c : cases) check(c);
}

TEST(LayoutText, StopsAfterTheFirstLinePastTheBottom) {
  struct Case {
    const char* what;
    int bottom;
    UINT format;
    std::size_t drawn;
  };
  // Each line is 80 high. The line whose bottom passes the rectangle's bottom is still drawn, then
  // layout stops. With bottom 73, line one ends at 80, so one line is drawn. With bottom 80, line
  // one fits and line two ends at 160, so two are drawn.
  const Case cases[] = {
      {"80-pixel line in a 73-pixel rectangle", 73, 0, 1},
      {"room for exactly one", 80, 0, 2},  // the second starts at the bottom edge
      {"half of the second", 120, 0, 2},
      {"room for all", 400, 0, 3},
      {"no clip draws all", 10, DT_NOCLIP, 3},
      {"inverted rectangle", -50, 0, 1},
  };
  for (const Case& c : cases) {
    const TextBlock block = LayoutText({5, 6, 7}, 80, RECT{0, 0, 100, c.bottom}, c.format);
    EXPECT_EQ(block.lines.size(), c.drawn) << c.what;
    EXPECT_EQ(block.result, int(c.drawn) * 80) << c.what;
    for (std::size_t i = 0; i < block.lines.size(); ++i)
      EXPECT_EQ(block.lines[i].top, int(i) * 80) << c.what;
  }
}

TEST(LayoutText, CalcRectMeasuresAllLines) {
  // Three 18-high lines give 54. The bounds keep left and top, widen to the widest line (95)
  // whatever the alignment, and no lines are placed.
  const TextBlock block = LayoutText({40, 95, 10}, 18, RECT{7, 3, 20, 10}, DT_CALCRECT | DT_RIGHT);
  EXPECT_TRUE(block.lines.empty());
  EXPECT_EQ(block.result, 54);
  EXPECT_EQ(block.bounds.left, 7);
  EXPECT_EQ(block.bounds.top, 3);
  EXPECT_EQ(block.bounds.right, 7 + 95);
  EXPECT_EQ(block.bounds.bottom, 3 + 54);
}

TEST(LayoutText, SingleLineVerticalPlacement) {
  const RECT rect{0, 10, 100, 110};
  struct Case {
    UINT format;
    int top;
    int result;
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(::testing::Message() << "format " << c.format);
    const TextBlock block = LayoutText({50}, 30, rect, c.format);
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_EQ(block.lines[0].top, c.top) << c.format;
    EXPECT_EQ(block.result, c.result) << c.format;
  };
  // In the 10..110 rectangle, DT_VCENTER puts the 30-high line at 45 and DT_BOTTOM at 80. The
  // result is the line's bottom less the rectangle's top, so 65 and 100.
  for (const Case& c : {Case{DT_SINGLELINE, 10, 30}, Case{DT_SINGLELINE | DT_VCENTER, 45, 65},
                        Case{DT_SINGLELINE | DT_BOTTOM, 80, 100}}) {
    check(c);
  }
}

}  // namespace
}  // namespace marrowby::platform::gdi
