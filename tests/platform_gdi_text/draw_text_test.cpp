/*
 * Tests DrawTextW and its measuring paths against real fonts on small canvases, judging results by
 * which pixels change. Each test builds a canvas, passes or selects a CardFont of a given cell
 * height, snapshots the pixels, draws, and compares the result with the snapshot or with the box
 * of changed pixels. Covered are the alpha rule for written pixels, greyscale antialiasing,
 * alignment, clipping to the rectangle, to the DC clip and to the bitmap, opaque line boxes,
 * DT_CALCRECT, line breaks, CJK fallback, bad input, extreme sizes and GetTextLineExtent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_object.h"
#include "platform/gdi/region.h"
#include "platform/gdi/text.h"
#include "text_fixture.h"

namespace marrowby::platform {
namespace {

// Each channel differs (red 0x20, green 0x40, blue 0x60), so a blend toward white can be checked
// per channel, and its 0xFF alpha sets it apart from written pixels.
constexpr std::uint32_t kBackground = 0xFF204060;  // opaque, distinct channels
constexpr COLORREF kWhite = 0x00FFFFFF;

class DrawTextTest : public ::testing::Test {
 protected:
  test::CardFonts fonts_;
};

TEST_F(DrawTextTest, TouchedPixelsGetAlphaZeroOthersKeepAllBytes) {
  test::Canvas canvas(120, 50, kBackground);
  test::CardFont font(u"Ruda", 30);
  const auto before = canvas.Snapshot();
  // One line of a 30-pixel cell returns 30.
  EXPECT_EQ(canvas.Draw(font.get(), kWhite, u"Hello", RECT{10, 10, 110, 45}, 0), 30);
  int full = 0;
  int partial = 0;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const std::uint32_t now = canvas.At(x, y);
      // Byte 3 of a pixel in the snapshot is its alpha, checked below to be the background's 0xFF.
      const std::uint32_t old = before[std::size_t(y * canvas.width() + x) * 4 + 3];
      if (std::memcmp(canvas.bits() + (y * canvas.width() + x) * 4,
                      before.data() + (y * canvas.width() + x) * 4, 4) == 0)
        continue;
      ASSERT_EQ(now >> 24, 0u) << x << "," << y;  // every written pixel: alpha 0
      // Every changed pixel was background before, so its earlier alpha is 0xFF.
      ASSERT_EQ(old, 0xFFu);
      if ((now & 0xFFFFFF) == 0xFFFFFF)
        ++full;
      else
        ++partial;
    }
  EXPECT_GT(full, 50);     // inside the strokes: the text colour exactly
  EXPECT_GT(partial, 20);  // antialiased edges: a blend, no subpixel fringes below
  // Greyscale antialiasing: a partly covered pixel moves all channels by the
  // same share of the way from background to text colour.
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const std::uint32_t p = canvas.At(x, y);
      // Only the pixels that text wrote, the ones with alpha 0, are examined.
      if (p >> 24) continue;
      // Each channel's share of the way from background to white: red 0x90 gives (0x90 - 0x20) /
      // (0xFF - 0x20) = 112 / 223, about 0.50, and greyscale coverage makes all three shares agree
      // within 0.02.
      const double r = ((p >> 16 & 0xFF) - 0x20) / double(0xFF - 0x20);
      const double g = ((p >> 8 & 0xFF) - 0x40) / double(0xFF - 0x40);
      const double b = ((p & 0xFF) - 0x60) / double(0xFF - 0x60);
      ASSERT_NEAR(r, g, 0.02) << x << "," << y;
      ASSERT_NEAR(g, b, 0.02) << x << "," << y;
    }
  // The ink starts at the rectangle's left edge or up to 4 pixels right of it, and never above its
  // top.
  const RECT ink = test::ChangedBox(canvas, before);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.left, 14);
  EXPECT_GE(ink.top, 10);
}

TEST_F(DrawTextTest, AlignmentPlacesTheInk) {
  const RECT rect{20, 10, 220, 50};
  struct Case {
    UINT format;
    const char* what;
  };
  RECT boxes[3];
  int i = 0;
  // Each alignment draws on a fresh canvas, so each box holds only that alignment's ink.
  for (const Case& c : {Case{DT_LEFT, "left"}, Case{DT_CENTER, "centre"}, Case{DT_RIGHT, "right"}}) {
    test::Canvas canvas(240, 60, kBackground);
    test::CardFont font(u"Ruda", 30);
    const auto before = canvas.Snapshot();
    canvas.Draw(font.get(), kWhite, u"HIH", rect, c.format);
    boxes[i++] = test::ChangedBox(canvas, before);
  }
  // The same string has the same ink width for every alignment; only its position moves.
  const int width = boxes[0].right - boxes[0].left;
  EXPECT_EQ(boxes[1].right - boxes[1].left, width);
  EXPECT_EQ(boxes[2].right - boxes[2].left, width);
  EXPECT_NEAR(boxes[0].left, rect.left, 4);
  // Centred ink has its midpoint within 3 pixels of (20 + 220) / 2 = 120.
  EXPECT_NEAR((boxes[1].left + boxes[1].right) / 2, (rect.left + rect.right) / 2, 3);
  EXPECT_NEAR(boxes[2].right, rect.right, 4);
  // Right-aligned ink may stop short of the right edge but must never cross it.
  EXPECT_LE(boxes[2].right, rect.right);
}

TEST_F(DrawTextTest, ClipsToRectangleAndStaysInsideIt) {
  // The card's big name: cell 80 in a rectangle 73 high, cut at the right too.
  test::Canvas canvas(700, 160, kBackground);
  test::CardFont font(u"Ruda", 80);
  const RECT rect{86, 60, 615, 133};
  const auto before = canvas.Snapshot();
  EXPECT_EQ(canvas.Draw(font.get(), kWhite, u"Quigley jumps gaily", rect, 0), 80);
  // Equality with rect.right and rect.bottom, not just <=, shows the ink is cut at those edges
  // rather than kept inside them.
  const RECT ink = test::ChangedBox(canvas, before);
  EXPECT_GE(ink.left, rect.left);
  EXPECT_GE(ink.top, rect.top);
  EXPECT_EQ(ink.right, rect.right);    // the line is wider than the rectangle
  EXPECT_EQ(ink.bottom, rect.bottom);  // descenders reach past it
}

TEST_F(DrawTextTest, HonoursTheDcClipRegionAndTheBitmapEdges) {
  test::Canvas canvas(100, 40, kBackground);
  test::CardFont font(u"Ruda", 40);
  HRGN left = CreateRectRgn(0, 0, 30, 40);
  HRGN right = CreateRectRgn(60, 0, 100, 40);
  ASSERT_EQ(SelectClipRgn(canvas.dc(), left), SIMPLEREGION);
  // OR with a disjoint rectangle makes a two-rectangle clip, reported as COMPLEXREGION, with
  // columns 30 to 59 outside it.
  ASSERT_EQ(ExtSelectClipRgn(canvas.dc(), right, RGN_OR), COMPLEXREGION);
  DeleteObject(left);
  DeleteObject(right);
  const auto before = canvas.Snapshot();
  // The rectangle starts left of and above the bitmap.
  canvas.Draw(font.get(), kWhite, u"MMMMMMMM", RECT{-7, -5, 300, 300}, 0);
  bool leftDrawn = false;
  bool rightDrawn = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      // Any pixel that differs from the background counts, and none may change in the gap between
      // the two rectangles.
      const bool changed = canvas.At(x, y) != kBackground;
      if (x >= 30 && x < 60) {
        ASSERT_FALSE(changed) << x << "," << y;
      }
      // Ink is required on both sides, so a clip that dropped either rectangle, or a draw that did
      // nothing, fails.
      leftDrawn |= changed && x < 30;
      rightDrawn |= changed && x >= 60;
    }
  EXPECT_TRUE(leftDrawn);
  EXPECT_TRUE(rightDrawn);
}

TEST_F(DrawTextTest, OpaqueModeFillsEachLineBox) {
  test::Canvas canvas(200, 80, kBackground);
  test::CardFont font(u"Ruda", 20);
  test::Selection selected(canvas, font.get());
  SetTextColor(canvas.dc(), kWhite);
  SetBkColor(canvas.dc(), RGB(0x11, 0x22, 0x33));
  ASSERT_EQ(GetBkMode(canvas.dc()), OPAQUE);  // a new DC's mode
  RECT rect{10, 10, 190, 70};
  RECT measured = rect;
  // DT_CALCRECT finds the right edge of the wider line without drawing.
  DrawTextW(canvas.dc(), u"ab\r\nabcd", -1, &measured, DT_CALCRECT);
  // Two lines of a 20-pixel cell return 40.
  EXPECT_EQ(DrawTextW(canvas.dc(), u"ab\r\nabcd", -1, &rect, 0), 40);
  const int wide = measured.right;  // the second line is the wider one
  EXPECT_EQ(canvas.At(wide - 1, 10 + 20 + 19), 0x00112233u) << "bottom right of line 2's box";
  // The fill stops at the line's width: column wide is untouched.
  EXPECT_EQ(canvas.At(wide, 30), kBackground);
  EXPECT_EQ(canvas.At(10, 50), kBackground) << "below the last line";
  // The narrower first line's box is filled from the rectangle's top left.
  EXPECT_EQ(canvas.At(10, 10), 0x00112233u);
}

TEST_F(DrawTextTest, CalcRectMeasuresWithoutDrawing) {
  test::Canvas canvas(60, 60, kBackground);
  test::CardFont font(u"Ruda", 15);
  test::Selection selected(canvas, font.get());
  const auto before = canvas.Snapshot();
  RECT one{5, 5, 6, 6};
  RECT two{5, 5, 6, 6};
  // DT_CALCRECT returns the height and grows the rectangle from its left and top, so bottom is 5 +
  // 15 = 20.
  EXPECT_EQ(DrawTextW(canvas.dc(), u"Abc", -1, &one, DT_CALCRECT), 15);
  // The trailing \n starts no third line: two lines give 30.
  EXPECT_EQ(DrawTextW(canvas.dc(), u"Abc\r\nAbcAbc\n", -1, &two, DT_CALCRECT), 30);
  EXPECT_GT(one.right, 5 + 10);
  EXPECT_EQ(one.bottom, 20);
  EXPECT_EQ(two.bottom, 35);
  // For example, if Abc ends at 30 (25 wide), then AbcAbc ends at 55.
  EXPECT_EQ(two.right - 5, 2 * (one.right - 5));  // whole-pixel advances add up
  // Measuring must not write a single pixel.
  EXPECT_EQ(canvas.Snapshot(), before);
}

TEST_F(DrawTextTest, CrLfLinesStartOneCellLower) {
  test::Canvas canvas(100, 100, kBackground);
  test::CardFont font(u"Ruda", 20);
  const auto before = canvas.Snapshot();
  // Three lines, the middle one empty, give 3 * 20 = 60.
  EXPECT_EQ(canvas.Draw(font.get(), kWhite, u"I\r\n\r\nI", RECT{0, 0, 100, 100}, 0), 60);
  // Two strokes of 'I': rows 0..19 and 40..59 carry ink, 20..39 none.
  auto rowChanged = [&](int y) {
    // A row of 100 pixels is 400 bytes and is compared whole.
    return std::memcmp(canvas.bits() + y * 400, before.data() + y * 400, 400) != 0;
  };
  bool first = false, gap = false, third = false;
  for (int y = 0; y < 20; ++y) first |= rowChanged(y);
  for (int y = 20; y < 40; ++y) gap |= rowChanged(y);
  for (int y = 40; y < 60; ++y) third |= rowChanged(y);
  EXPECT_TRUE(first);
  EXPECT_FALSE(gap);
  EXPECT_TRUE(third);
}

TEST_F(DrawTextTest, ChineseNameInRudaFallsBackOnTheSameBaseline) {
  test::Canvas canvas(400, 100, kBackground);
  test::CardFont font(u"Ruda", 80);
  auto* object = gdi::Lookup<gdi::FontObject>(font.get());
  auto realized = object->Realize();
  // Ruda has no glyph for this ideograph, which makes the draw take the fallback path.
  ASSERT_EQ(realized->GlyphFor(U'张'), 0u);
  gdi::RealizedFont* cjk = realized->FallbackFor(U'张');
  ASSERT_NE(cjk, nullptr) << "needs fonts-noto-cjk";
  EXPECT_NE(cjk->source().path().find("NotoSansCJK"), std::string::npos) << cjk->source().path();
  EXPECT_EQ(cjk->metrics().height, 80);  // the same cell height, its own ppem

  const auto before = canvas.Snapshot();
  RECT measured{0, 0, 0, 0};
  test::Selection selected(canvas, font.get());
  EXPECT_EQ(DrawTextW(canvas.dc(), u"张伟", -1, &measured, DT_CALCRECT), 80);
  EXPECT_EQ(canvas.Draw(font.get(), kWhite, u"张伟", RECT{10, 10, 390, 90}, 0), 80);
  const RECT ink = test::ChangedBox(canvas, before);
  // Two full-width ideographs: about two ems of the CJK face (ppem 55).
  EXPECT_GT(ink.right - ink.left, 80);
  // The measured width is two advances of the fallback face, each about one em of that face.
  EXPECT_NEAR(measured.right, 2 * cjk->metrics().ppem, 2);
  // Ideographs sit on the baseline (10 + 62) and descend a little below it.
  EXPECT_GT(ink.bottom, 10 + 62);
  // The ink reaches less than 14 pixels below the baseline.
  EXPECT_LT(ink.bottom, 10 + 62 + 14);
  EXPECT_GE(ink.top, 10);
}

TEST_F(DrawTextTest, BadInputDrawsNothingAndNeverCrashes) {
  test::Canvas canvas(30, 30, kBackground);
  test::CardFont font(u"Ruda", 15);
  test::Selection selected(canvas, font.get());
  const auto before = canvas.Snapshot();
  RECT rect{0, 0, 30, 30};
  // Null text, zero length, an empty string, a length of -2, a null rectangle, a null DC and a
  // font handle passed as a DC each return 0.
  EXPECT_EQ(DrawTextW(canvas.dc(), nullptr, 5, &rect, 0), 0);
  EXPECT_EQ(DrawTextW(canvas.dc(), u"abc", 0, &rect, 0), 0);
  EXPECT_EQ(DrawTextW(canvas.dc(), u"", -1, &rect, 0), 0);
  EXPECT_EQ(DrawTextW(canvas.dc(), u"abc", -2, &rect, 0), 0);
  EXPECT_EQ(DrawTextW(canvas.dc(), u"abc", 3, nullptr, 0), 0);
  EXPECT_EQ(DrawTextW(nullptr, u"abc", 3, &rect, 0), 0);
  EXPECT_EQ(DrawTextW(reinterpret_cast<HDC>(font.get()), u"abc", 3, &rect, 0), 0);
  // None of those calls may write a pixel.
  EXPECT_EQ(canvas.Snapshot(), before);

  // Empty, inverted and off-surface rectangles: a line is laid out, no pixel moves.
  for (RECT r : {RECT{5, 5, 5, 25}, RECT{20, 20, 5, 5}, RECT{500, 500, 600, 600},
                 RECT{-600, -600, -500, -500}, RECT{(1 << 27) - 1, 0, (1 << 27) - 1, 30}}) {
    // Each still lays out one 15-pixel line and returns its height, even at x = 2^27 - 1.
    EXPECT_EQ(DrawTextW(canvas.dc(), u"abc", 3, &r, 0), 15);
    EXPECT_EQ(canvas.Snapshot(), before);
  }
  // The width 2^30 - (-2^30) = 2^31 exceeds INT_MAX; this call returns 0.
  RECT far{-(1 << 30), 0, 1 << 30, 30};
  EXPECT_EQ(DrawTextW(canvas.dc(), u"abc", 3, &far, 0), 0);
  // Lone surrogates, controls and characters no face has still lay out.
  const char16_t odd[] = {0xD800, u'a', 0xDC00, 0x0001, 0xFFFF, u'\t', 0};
  RECT r{0, 0, 30, 30};
  // An unpaired high surrogate, an unpaired low surrogate, a control, U+FFFF and a tab still give
  // one 15-pixel line.
  EXPECT_EQ(DrawTextW(canvas.dc(), odd, -1, &r, 0), 15);
}

TEST_F(DrawTextTest, ExtremeSizesAndOddScriptsStayInsideTheRectangle) {
  // 20000 characters make a line far wider than the 80-pixel rectangle.
  const std::u16string longName(20000, u'W');
  const char16_t* texts[] = {
      u"\u0633\u0644\u0627\u0645 e\u0301\u0301",  // Arabic, stacked combining marks
      u"\uD55C\uAD6D\uC5B4 \U0001F600 \u0E2A\u0E27\u0E31",  // Hangul, an emoji, Thai
      longName.c_str(),
  };
  struct Size {
    int height;
    int width;
  };
  const RECT rect{20, 20, 100, 60};
  // Tiny, negative, huge and hugely negative heights, and widths of 1, -100000 and 4000 at height
  // 40: each must still lay out text and keep its ink inside the rectangle.
  for (const Size& size : {Size{1, 0}, Size{-1, 0}, Size{2048, 0}, Size{-(1 << 30), 0},
                           Size{40, 1}, Size{40, -100000}, Size{40, 4000}}) {
    test::CardFont font(u"Ruda", size.height, size.width);
    for (const char16_t* text : texts) {
      test::Canvas canvas(120, 80, kBackground);
      const auto before = canvas.Snapshot();
      // A positive return shows that a line was laid out for every size and text.
      EXPECT_GT(canvas.Draw(font.get(), kWhite, text, rect, DT_CENTER), 0) << size.height;
      const RECT ink = test::ChangedBox(canvas, before);
      if (ink.right == 0) continue;  // nothing visible (a one-pixel font)
      EXPECT_GE(ink.left, rect.left);
      EXPECT_GE(ink.top, rect.top);
      EXPECT_LE(ink.right, rect.right);
      EXPECT_LE(ink.bottom, rect.bottom);
    }
  }
}

// The line's extent says, without drawing, what DT_CALCRECT measures and
// where DrawTextW puts ink: the drawn pixels lie in the ink box, which is
// no larger than a glyph bitmap's blank edge.
TEST_F(DrawTextTest, LineExtentTellsTheAdvanceAndTheInkWithoutDrawing) {
  struct Case {
    const char* what;
    const char16_t* face;
    int height;
    int width;
    const char16_t* text;
  };
  const Case cases[] = {
      {"descenders", u"Ruda", 15, 0, u"gjpqy_\u00E7"},
      {"big name", u"Ruda", 80, 0, u"Tavi_Rosa"},
      {"condensed kill count", u"Overpass ExtraBold", 58, 14, u"5gyp"},
      {"fallback and marks", u"Ruda", 30, 0, u"\u5C0F\u660E Zo\u00EB \u0905\u0930\u094D\u091C\u0941\u0928"},
      {"nothing to ink", u"Ruda", 30, 0, u"   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::CardFont font(c.face, c.height, c.width);
    // Four cells tall, so the line drawn at y = c.height has room above and below it.
    test::Canvas canvas(500, 4 * c.height, 0xFF000000);
    SIZE advance{};
    RECT ink{};
    {
      test::Selection selected(canvas, font.get());
      // Gives the advance box and the ink box relative to the line's origin, without drawing.
      ASSERT_TRUE(GetTextLineExtent(canvas.dc(), c.text, -1, &advance, &ink));
      RECT measured{0, 0, 0, 0};
      DrawTextW(canvas.dc(), c.text, -1, &measured, DT_CALCRECT);
      // The advance equals what DT_CALCRECT measures from an origin at 0, 0.
      EXPECT_EQ(advance.cx, measured.right);
      EXPECT_EQ(advance.cy, measured.bottom);
    }
    const int x = 20, y = c.height;
    const auto before = canvas.Snapshot();
    // DT_NOCLIP with a 1x1 rectangle draws the whole line from (x, y), so every inked pixel shows.
    canvas.Draw(font.get(), 0x00FFFFFF, c.text, RECT{x, y, x + 1, y + 1}, DT_NOCLIP);
    const RECT drawn = test::ChangedBox(canvas, before);
    // When nothing is drawn, as with the spaces, the predicted ink box must be empty.
    if (drawn.right == 0) {
      EXPECT_TRUE(ink.right <= ink.left || ink.bottom <= ink.top);
      continue;
    }
    // The drawn box lies inside the predicted ink box shifted by (x, y).
    EXPECT_LE(ink.left + x, drawn.left);
    EXPECT_LE(ink.top + y, drawn.top);
    EXPECT_GE(ink.right + x, drawn.right);
    EXPECT_GE(ink.bottom + y, drawn.bottom);
    // The four margins between them total at most 4 pixels, so the ink box is tight.
    EXPECT_LE(drawn.left - (ink.left + x) + drawn.top - (ink.top + y) +
                  (ink.right + x) - drawn.right + (ink.bottom + y) - drawn.bottom,
              4);
  }
}

}  // namespace
}  // namespace marrowby::platform
