// Text through the renderer: colour, alpha repair, alignment, clipping,
// measuring. Drawn in the card faces from resources/fonts; glyph shapes are
// not pinned down here, only where ink lands and what happens around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/device_context_object.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"
#include "surface.h"

namespace marrowby {
namespace {

using platform::RECT;
using test::Surface;
using test::Words;

// Registers a font file for the test's lifetime.
class PrivateFont {
 public:
  // The font file is read whole into memory and handed to the platform from there; a missing or
  // empty file leaves no handle, so ok() reports false.
  explicit PrivateFont(const std::string& file) {
    std::ifstream in(std::string(MARROWBY_SOURCE_DIR) + "/resources/fonts/" + file,
                     std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // The platform writes the number of faces it found; the tests only need the handle.
    platform::DWORD faces = 0;
    if (!bytes.empty()) {
      handle_ = platform::AddFontMemResourceEx(
          bytes.data(), static_cast<platform::DWORD>(bytes.size()), nullptr, &faces);
    }
  }
  ~PrivateFont() {
    // Only a registered font is removed; copying is deleted below so that happens once.
    if (handle_) platform::RemoveFontMemResourceEx(handle_);
  }
  PrivateFont(const PrivateFont&) = delete;
  PrivateFont& operator=(const PrivateFont&) = delete;
  bool ok() const { return handle_ != nullptr; }

 private:
  platform::HANDLE handle_ = nullptr;
};

// A font object as the card makes them: normal weight, Swiss family.
class Font {
 public:
  // Height and width pass straight through; a null handle is not deleted by the destructor.
  Font(const char16_t* face, int height, int width = 0)
      : handle_(platform::CreateFontW(height, width, 0, 0, platform::FW_NORMAL, 0, 0, 0,
                                      platform::ANSI_CHARSET, platform::OUT_DEFAULT_PRECIS,
                                      platform::CLIP_DEFAULT_PRECIS, platform::DEFAULT_QUALITY,
                                      platform::DEFAULT_PITCH | platform::FF_SWISS, face)) {}
  ~Font() {
    if (handle_) platform::DeleteObject(handle_);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  platform::HFONT get() const { return handle_; }

 private:
  platform::HFONT handle_;
};

struct Box {
  // Starts inverted so the first inked pixel sets all four sides; right stays -1 until then, which
  // empty() checks.
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // right, bottom exclusive
  bool empty() const { return right < 0; }
};

// Where colour landed on a surface that was black (or zero) before.
Box Ink(Surface& s) {
  Box box;
  for (int y = 0; y < s.image->GetHeight(); ++y) {
    for (int x = 0; x < s.image->GetWidth(); ++x) {
      // The top byte is masked off, so a pixel counts as ink when any colour byte is non-zero,
      // whatever its alpha.
      if ((s.At(x, y) & 0x00FFFFFF) == 0) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

class Text : public ::testing::Test {
 protected:
  // Registered once for the suite; SetUp checks them in every test, so a missing file fails each
  // test instead of letting text fall back to another face.
  static void SetUpTestSuite() {
    ruda_ = new PrivateFont("Ruda-Bold.ttf");
    overpass_ = new PrivateFont("Overpass-ExtraBold.ttf");
  }
  static void TearDownTestSuite() {
    delete ruda_;
    delete overpass_;
  }
  void SetUp() override {
    ASSERT_TRUE(ruda_->ok());
    ASSERT_TRUE(overpass_->ok());
  }

  static PrivateFont* ruda_;
  static PrivateFont* overpass_;
};

PrivateFont* Text::ruda_ = nullptr;
PrivateFont* Text::overpass_ = nullptr;

TEST_F(Text, AlphaIsRepairedOverTheWholeRectangleAndNowhereElse) {
  // With all four bytes zero, any alpha that appears must come from the renderer.
  Surface s(160, 60, 0);  // all four bytes zero
  const Font font(u"Ruda", 20);
  s.render->SetTextColor(0xFFFFFFFF);
  const RECT rect{10, 10, 110, 40};
  // A length of -1 means the string runs to its terminator, here 8 characters.
  EXPECT_GT(s.render->DrawText(rect, u"Marrowby", -1, font.get(), 0), 0);

  int white = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 160; ++x) {
      const std::uint32_t word = s.At(x, y);
      const bool inside = x >= 10 && x < 110 && y >= 10 && y < 40;
      if (!inside) {
        ASSERT_EQ(word, 0u) << x << "," << y;
        continue;
      }
      // Every pixel in the rectangle, ink or not, must come out opaque; pixels outside must stay
      // exactly zero.
      ASSERT_EQ(word >> 24, 0xFFu) << x << "," << y;
      // Grey coverage of white: the three colour bytes stay equal.
      ASSERT_EQ(word & 0xFF, (word >> 8) & 0xFF);
      ASSERT_EQ(word & 0xFF, (word >> 16) & 0xFF);
      white += (word == 0xFFFFFFFF);
    }
  }
  EXPECT_GT(white, 20) << "fully covered glyph pixels in the text colour";
}

TEST_F(Text, TheColoursTopByteIsKeptButNotDrawn) {
  test::RenderPtr render(CreateRenderGDI());
  // The starting colour is not assumed; SetTextColor is expected to return it.
  const std::uint32_t initial = render->GetTextColor();
  EXPECT_EQ(render->SetTextColor(0xFFFFFFFF), initial);
  EXPECT_EQ(render->GetTextColor(), 0xFFFFFFFFu);
  // SetTextColor returns the previous colour, and the whole word, top byte included, is kept for
  // GetTextColor.
  EXPECT_EQ(render->SetTextColor(0x7F0000FF), 0xFFFFFFFFu);  // red, with a top byte
  EXPECT_EQ(render->GetTextColor(), 0x7F0000FFu);

  // The colour was set before any image was bound and holds for it.
  Surface s(120, 40, 0xFF000000);
  s.render->BindImage(nullptr);
  // The colour is set while nothing is bound, and must still apply after the image is bound again.
  s.render->SetTextColor(0x7F0000FF);
  s.render->BindImage(s.image.get());
  const Font font(u"Ruda", 30);
  ASSERT_GT(s.render->DrawText({0, 0, 120, 40}, u"HH", 2, font.get(), 0), 0);
  int red = 0;
  for (std::uint32_t word : s.Pixels()) {
    EXPECT_EQ(word & 0xFFFF, 0u) << std::hex << word;  // no green, no blue
    // The colour's lowest byte is red, while a surface word holds red at bits 16 to 23; so
    // 0x7F0000FF draws as 0xFFFF0000, opaque from the alpha repair and not from the colour's top
    // byte.
    red += (word == 0xFFFF0000);
  }
  EXPECT_GT(red, 20);
}

TEST_F(Text, NoTextDrawsNothingAndRepairsNothing) {
  struct Case {
    const char16_t* text;
    int length;
  };
  // Null text with a length, null to a terminator, a length of 0, an empty string, and a negative
  // length other than -1.
  const Case cases[] = {{nullptr, 5}, {nullptr, -1}, {u"abc", 0}, {u"", -1}, {u"abc", -7}};
  const Font font(u"Ruda", 20);
  for (const Case& c : cases) {
    Surface s(40, 20, 0);
    // Nothing drawn also means no alpha repair, so the surface stays all zero.
    EXPECT_EQ(s.render->DrawText({0, 0, 40, 20}, c.text, c.length, font.get(), 0), 0);
    EXPECT_EQ(s.Pixels(), Words(800, 0)) << c.length;
    RECT measured{0, 0, 40, 20};
    EXPECT_EQ(s.render->MeasureText(&measured, c.text, c.length, font.get(), 0), 0);
  }
}

TEST_F(Text, RectanglesPastTheSurfaceRepairOnlyWhatIsOnIt) {
  const Font font(u"Ruda", 20);
  Surface s(40, 20, 0);
  // Without a top byte this is still white: only the three colour bytes are drawn.
  s.render->SetTextColor(0xFFFFFF);
  s.render->DrawText({-20, -20, 50, 30}, u"Wide text", -1, font.get(), 0);
  // The rectangle covers the whole surface and more, so every pixel on it must be opaque
  // afterwards.
  for (std::uint32_t word : s.Pixels()) ASSERT_EQ(word >> 24, 0xFFu);

  Surface off(40, 20, 0);
  off.render->DrawText({60, 0, 100, 20}, u"gone", -1, font.get(), 0);
  off.render->DrawText({0, -40, 40, -10}, u"gone", -1, font.get(), 0);
  // Rectangles wholly off the surface change no byte, alpha included.
  EXPECT_EQ(off.Pixels(), Words(800, 0));
}

TEST_F(Text, AlignmentCodesPlaceTheLineInTheRectangle) {
  const Font font(u"Ruda", 30);
  test::RenderPtr measurer(CreateRenderGDI());
  RECT size{0, 0, 0, 0};
  // MeasureText on a renderer with no image returns the line height and widens size to the text's
  // width.
  const int lineHeight = measurer->MeasureText(&size, u"Ruda", -1, font.get(), 0);
  ASSERT_GT(size.right, 20);
  ASSERT_GT(lineHeight, 20);
  const int width = size.right;

  struct Case {
    platform::UINT format;
    int start;  // where the line's advance box begins
  };
  // Formats 0, 1 and 2 are left, centre and right in the 300-wide rectangle; with a width of 60,
  // centre starts at 50 + 120 = 170 and right at 290.
  const Case cases[] = {{0, 50}, {1, 50 + (300 - width) / 2}, {2, 350 - width}};
  const auto check = [&](const Case& c) {
    Surface s(400, 60, 0xFF000000);
    s.render->SetTextColor(0xFFFFFF);
    // DrawText returns the same line height that MeasureText gave.
    EXPECT_EQ(s.render->DrawText({50, 5, 350, 55}, u"Ruda", 4, font.get(), c.format), lineHeight);
    const Box ink = Ink(s);
    ASSERT_FALSE(ink.empty());
    // Ink sits inside the advance box give or take side bearings.
    EXPECT_GE(ink.left, c.start - 2) << c.format;
    EXPECT_LE(ink.left, c.start + 6) << c.format;
    EXPECT_LE(ink.right, c.start + width + 2) << c.format;
    EXPECT_GE(ink.right, c.start + width - 6) << c.format;
    EXPECT_GE(ink.top, 5);
  };
  for (const Case& c : cases) check(c);
}

TEST_F(Text, LongTextIsCutAtTheRectangleNotWrapped) {
  const Font font(u"Ruda", 80);
  Surface s(700, 200, 0xFF000000);
  s.render->SetTextColor(0xFFFFFF);
  // The card's big name: cell height 80 in a rectangle 73 high.
  s.render->DrawText({86, 60, 615, 133}, u"AVeryLongPlayerNameThatWillNotFit", -1, font.get(), 0);
  const Box ink = Ink(s);
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.left, 86);
  EXPECT_LE(ink.right, 615);
  EXPECT_GE(ink.right, 600) << "ink runs up to the right edge, not onto a second line";
  EXPECT_GE(ink.top, 60);
  EXPECT_LE(ink.bottom, 133);
}

TEST_F(Text, LineBreaksStartNewLines) {
  const Font font(u"Ruda", 20);
  test::RenderPtr measurer(CreateRenderGDI());
  RECT one{0, 0, 0, 0};
  const int lineHeight = measurer->MeasureText(&one, u"Ab", -1, font.get(), 0);
  ASSERT_GT(lineHeight, 0);
  RECT two{5, 7, 5, 7};
  // The CR LF pair starts a second line: twice the height, with the rectangle's top-left kept
  // where it was.
  EXPECT_EQ(measurer->MeasureText(&two, u"Ab\r\nAbcdef", -1, font.get(), 0), 2 * lineHeight);
  EXPECT_EQ(two.left, 5);
  EXPECT_EQ(two.top, 7);
  // The second line, Abcdef, is wider than Ab, so the measured width grows past the one-line
  // result.
  EXPECT_GT(two.right - two.left, one.right);

  Surface s(200, 80, 0xFF000000);
  s.render->SetTextColor(0xFFFFFF);
  EXPECT_EQ(s.render->DrawText({0, 0, 200, 80}, u"Ab\r\nAb", -1, font.get(), 0), 2 * lineHeight);
  // Ink below the first line's height shows the second line was drawn.
  EXPECT_GT(Ink(s).bottom, lineHeight);
}

TEST_F(Text, TheCallersFontIsSelectedOnlyForTheCall) {
  Surface s(100, 40, 0xFF000000);
  // Looks up the renderer's memory DC so the test can read which font it has selected.
  const auto* dc =
      platform::gdi::Lookup<platform::gdi::DeviceContextObject>(s.render->GetMemoryDC());
  ASSERT_NE(dc, nullptr);
  const platform::HFONT before = dc->font;
  platform::HFONT font =
      platform::CreateFontW(20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, u"Ruda");
  s.render->DrawText({0, 0, 100, 40}, u"Ab", 2, font, 0);
  RECT r{0, 0, 0, 0};
  s.render->MeasureText(&r, u"Ab", 2, font, 0);
  EXPECT_EQ(dc->font, before);
  // DeleteObject succeeding shows the font is no longer selected in the DC after the draw and
  // measure calls.
  EXPECT_NE(platform::DeleteObject(font), 0) << "still alive and no longer selected";
}

TEST_F(Text, MeasureNeedsNoImageAndRefusesANullRectangle) {
  const Font font(u"Overpass ExtraBold", 30, 9);
  test::RenderPtr render(CreateRenderGDI());
  RECT r{10, 20, 10, 20};
  // The rectangle starts empty at (10, 20); measuring keeps that corner and sets its size to the
  // text's.
  const int height = render->MeasureText(&r, u"1234", -1, font.get(), 0);
  EXPECT_GT(height, 0);
  EXPECT_EQ(r.bottom - r.top, height);
  EXPECT_GT(r.right, 10);
  // A null rectangle gives 0 and has nowhere to write a size.
  EXPECT_EQ(render->MeasureText(nullptr, u"1234", -1, font.get(), 0), 0);
}

TEST_F(Text, ChineseNamesInALatinFaceStillGetInk) {
  const Font font(u"Ruda", 40);
  Surface s(200, 50, 0xFF000000);
  s.render->SetTextColor(0xFFFFFF);
  EXPECT_GT(s.render->DrawText({0, 0, 200, 50}, u"玩家", -1, font.get(), 0), 0);
  const Box ink = Ink(s);
  ASSERT_FALSE(ink.empty());
  // The face is meant for Latin text; the test asks only that the two ideographs leave ink more
  // than 40 pixels wide.
  EXPECT_GT(ink.right - ink.left, 40) << "two ideographs wide";
}

}  // namespace
}  // namespace marrowby
