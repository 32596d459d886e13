// Bitmap and device-context drawing, presentation, binding and resizing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_object.h"
#include "surface.h"

namespace marrowby {
namespace {

using platform::RECT;
using test::FilledImage;
using test::Surface;
using test::Words;
using test::WordsOf;

// Every word different, alpha bytes included, so a copy is checked whole.
std::unique_ptr<IImage> Pattern(int width, int height) {
  auto image = FilledImage(width, height, 0);
  std::uint32_t* p = WordsOf(*image);
  // The multiplier is odd, so multiplying modulo 2^32 gives each index a different word; a shifted
  // or partial copy therefore cannot match by chance.
  for (int i = 0; i < width * height; ++i) p[i] = static_cast<std::uint32_t>(i) * 2654435761u;
  return image;
}

// Reads the byte at the given bit offset: offset 0 is the lowest byte and 16 the third; the tests
// read the top byte, at 24, as alpha.
int Channel(std::uint32_t word, int shift) { return static_cast<int>((word >> shift) & 0xFF); }

TEST(DrawBitmap, SameSizeCopiesEveryByte) {
  auto source = Pattern(1920, 1080);
  Surface s(1920, 1080, 0);
  s.render->DrawBitmap({0, 0, 1920, 1080}, source->GetBitmap(), false, 255);
  // At equal size the copy must be exact in all four bytes, alpha included, so no filtering or
  // alpha change may touch it.
  EXPECT_TRUE(s.Pixels() == test::Snapshot(*source));
}

TEST(DrawBitmap, ShrinkingAveragesBlocks) {
  // 2 x 2 blocks of four different opaque greys; each becomes one pixel.
  auto source = FilledImage(1920, 1080, 0);
  std::uint32_t* p = WordsOf(*source);
  const int greys[4] = {0, 60, 120, 240};
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
      // Grey by place in the 2 x 2 block plus a step that is the same for both columns of a block:
      // at x = 5, y = 1 the index is 3, giving 240 + 2 = 242.
      const std::uint32_t g = greys[(y % 2) * 2 + (x % 2)] + (x / 2 % 4);
      // The grey goes into the three colour bytes under an opaque top byte.
      p[y * 1920 + x] = 0xFF000000u | g << 16 | g << 8 | g;
    }
  }
  Surface s(960, 540, 0);
  s.render->DrawBitmap({0, 0, 960, 540}, source->GetBitmap(), false, 255);
  for (int y : {0, 17, 539}) {
    for (int x : {0, 1, 2, 3, 481, 959}) {
      // A destination pixel x comes from source block x, whose four greys average 420 / 4 = 105,
      // plus the block's step x % 4; at x = 3 that is 108, and at x = 481 it is 106.
      const int expected = (0 + 60 + 120 + 240) / 4 + x % 4;
      const std::uint32_t word = s.At(x, y);
      // The filter may reach a little past each block, most at the edges.
      EXPECT_NEAR(Channel(word, 0), expected, 6) << x << "," << y;
      // Grey in, grey out: the lowest and third bytes must stay equal after filtering.
      EXPECT_EQ(Channel(word, 0), Channel(word, 16));
      EXPECT_EQ(word >> 24, 0xFFu);
    }
  }
}

TEST(DrawBitmap, AlphaAtHalfGivesTheAverageOfOpaquePixels) {
  auto white = FilledImage(8, 8, 0xFFFFFFFF);
  Surface s(8, 8, 0xFF000000);
  // White at alpha 128 over opaque black: each colour byte lands within one of 128, and the result
  // stays opaque.
  s.render->DrawBitmap({0, 0, 8, 8}, white->GetBitmap(), true, 128);
  for (std::uint32_t word : s.Pixels()) {
    EXPECT_NEAR(Channel(word, 0), 128, 1);
    EXPECT_NEAR(Channel(word, 16), 128, 1);
    EXPECT_EQ(word >> 24, 0xFFu);
  }
  // A premultiplied transparent source leaves the surface alone.
  auto clear = FilledImage(8, 8, 0);
  Surface t(8, 8, 0xFF405060);
  // An all-zero source is a transparent premultiplied pixel, so blending it at full alpha must
  // leave every surface word as it was.
  t.render->DrawBitmap({0, 0, 8, 8}, clear->GetBitmap(), true, 255);
  EXPECT_EQ(t.Pixels(), Words(64, 0xFF405060));
}

TEST(DrawBitmap, PartAndDeviceContextSourcesLandWhereAsked) {
  auto source = Pattern(6, 6);
  const std::uint32_t* src = WordsOf(*source);

  Surface part(8, 8, 0);
  // Destination 3 x 2 at (5, 4) from the source's 3 x 2 at (2, 1), so no scaling; destination (5,
  // 4) takes source (2, 1), index 1 * 6 + 2 = 8.
  part.render->DrawBitmapPart({5, 4, 8, 6}, source->GetBitmap(), 2, 1, 3, 2, false, 255);
  Surface dcPart(8, 8, 0);
  Surface origin(6, 6, 0);
  // origin holds an exact copy of the pattern so its memory DC can serve as a source for the DC
  // draws below.
  origin.render->DrawBitmap({0, 0, 6, 6}, source->GetBitmap(), false, 255);
  dcPart.render->DrawDCPart({5, 4, 8, 6}, origin.render->GetMemoryDC(), 2, 1, 3, 2, false, 255);
  Surface dc(8, 8, 0);
  // The expectation below takes the top-left 3 x 2 of origin unscaled into {1, 1, 4, 3}, even
  // though origin is 6 x 6.
  dc.render->DrawDC({1, 1, 4, 3}, origin.render->GetMemoryDC(), false, 255);

  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inPart = x >= 5 && y >= 4 && y < 6;
      // Map from destination to source: subtract the destination corner (5, 4) and add the source
      // corner (2, 1).
      const std::uint32_t expectedPart = inPart ? src[(y - 4 + 1) * 6 + (x - 5 + 2)] : 0;
      EXPECT_EQ(part.At(x, y), expectedPart) << x << "," << y;
      EXPECT_EQ(dcPart.At(x, y), expectedPart) << x << "," << y;
      const bool inDc = x >= 1 && x < 4 && y >= 1 && y < 3;
      EXPECT_EQ(dc.At(x, y), inDc ? src[(y - 1) * 6 + (x - 1)] : 0) << x << "," << y;
    }
  }
}

TEST(DrawBitmap, PresentToCopiesTheWholeSurface) {
  auto source = Pattern(5, 4);
  Surface s(5, 4, 0);
  s.render->DrawBitmap({0, 0, 5, 4}, source->GetBitmap(), false, 255);
  Surface target(7, 6, 0xFFFFFFFF);
  // The 5 x 4 surface lands at the target's top-left; the target's other pixels must stay white.
  s.render->PresentTo(target.render->GetMemoryDC());
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(target.At(x, y), x < 5 && y < 4 ? s.At(x, y) : 0xFFFFFFFFu) << x << "," << y;
    }
  }
  // With a null target the call is only required to return.
  s.render->PresentTo(nullptr);
}

TEST(DrawBitmap, BadRectanglesAndSourcesDrawNothing) {
  auto source = FilledImage(4, 4, 0xFFFFFFFF);
  const platform::HBITMAP bitmap = source->GetBitmap();
  int notAHandle = 0;
  // A pointer to a local int, so it is not any bitmap handle the platform gave out.
  const auto unknown = reinterpret_cast<platform::HBITMAP>(&notAHandle);
  struct Case {
    const char* name;
    RECT rect;
    platform::HBITMAP bitmap;
  };
  const Case cases[] = {
      {"empty", {2, 2, 2, 6}, bitmap},
      {"inverted", {6, 6, 2, 2}, bitmap},
      {"off the surface", {20, 20, 24, 24}, bitmap},
      {"left of the surface", {-30, 0, -26, 4}, bitmap},
      {"spanning the int range", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, bitmap},
      {"null bitmap", {0, 0, 8, 8}, nullptr},
      {"unknown handle", {0, 0, 8, 8}, unknown},
  };
  for (const Case& c : cases) {
    // One surface per case; the three draw calls run with and without alpha, and the check after
    // all six must still find every original word.
    Surface s(8, 8, 0x11223344);
    for (bool alpha : {false, true}) {
      s.render->DrawBitmap(c.rect, c.bitmap, alpha, 255);
      s.render->DrawBitmapPart(c.rect, c.bitmap, 0, 0, 4, 4, alpha, 255);
      s.render->DrawBitmapNineGrid(c.rect, c.bitmap, 0, 0, 4, 4, 1, 1, 1, 1, alpha, 255, true);
    }
    EXPECT_EQ(s.Pixels(), Words(64, 0x11223344)) << c.name;
  }
  // Empty and inverted source areas too.
  Surface s(8, 8, 0x11223344);
  // A zero-width source area, then one with negative width and height.
  s.render->DrawBitmapPart({0, 0, 8, 8}, bitmap, 0, 0, 0, 4, false, 255);
  s.render->DrawBitmapPart({0, 0, 8, 8}, bitmap, 4, 4, -4, -4, true, 255);
  s.render->DrawDCPart({0, 0, 8, 8}, nullptr, 0, 0, 4, 4, false, 255);
  s.render->DrawDC({0, 0, 8, 8}, nullptr, false, 255);
  // The surface's own bitmap is held by the renderer and cannot be a source.
  s.render->DrawBitmap({0, 0, 4, 4}, s.image->GetBitmap(), false, 255);
  EXPECT_EQ(s.Pixels(), Words(64, 0x11223344));
}

// A 6 x 6 source: corners 2 x 2 in four colours, edges and centre in others.
class NineGrid : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kTL = 0xFF0000FF, kTR = 0xFF00FF00, kBL = 0xFFFF0000,
                                 kBR = 0xFFFFFF00, kEdge = 0xFF808080, kCentre = 0xFF202020;
  // Builds 2-pixel borders round a 2 x 2 centre; corners are set last so they overwrite the edge
  // colour, e.g. (0, 0) is kTL, (3, 0) kEdge and (3, 3) kCentre.
  void SetUp() override {
    std::uint32_t* p = WordsOf(*source_);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool left = x < 2, right = x >= 4, top = y < 2, bottom = y >= 4;
        std::uint32_t w = (left || right || top || bottom) ? kEdge : kCentre;
        if (left && top) w = kTL;
        if (right && top) w = kTR;
        if (left && bottom) w = kBL;
        if (right && bottom) w = kBR;
        p[y * 6 + x] = w;
      }
    }
  }
  std::unique_ptr<IImage> source_ = FilledImage(6, 6, 0);
};

TEST_F(NineGrid, CornersKeepTheirSizeAndTheRestStretches) {
  Surface s(20, 20, 0xFFFFFFFF);
  // Destination 16 x 12 with 2-pixel margins: corners keep 2 x 2, at x 2..3 and 16..17, y 3..4 and
  // 13..14; the 2 x 2 centre stretches to 12 x 8.
  s.render->DrawBitmapNineGrid({2, 3, 18, 15}, source_->GetBitmap(), 0, 0, 6, 6, 2, 2, 2, 2, false,
                               255, false);
  // Corners exact; edge and centre pieces checked away from their borders,
  // where a smooth enlargement cannot blend in a neighbour.
  EXPECT_EQ(s.At(2, 3), kTL);
  EXPECT_EQ(s.At(3, 4), kTL);
  EXPECT_EQ(s.At(17, 3), kTR);
  EXPECT_EQ(s.At(16, 4), kTR);
  EXPECT_EQ(s.At(2, 14), kBL);
  EXPECT_EQ(s.At(17, 14), kBR);
  EXPECT_EQ(s.At(10, 3), kEdge);
  EXPECT_EQ(s.At(2, 9), kEdge);
  EXPECT_EQ(s.At(10, 9), kCentre);  // drawn without alpha even when fill-centre is off
  // Just outside the left edge, and at the exclusive bottom-right corner, the white background
  // must survive.
  EXPECT_EQ(s.At(1, 3), 0xFFFFFFFFu);
  EXPECT_EQ(s.At(18, 15), 0xFFFFFFFFu);
}

TEST_F(NineGrid, WithAlphaTheCentreIsDrawnOnlyWhenAsked) {
  Surface frame(20, 20, 0xFFFFFFFF);
  frame.render->DrawBitmapNineGrid({2, 3, 18, 15}, source_->GetBitmap(), 0, 0, 6, 6, 2, 2, 2, 2,
                                   true, 255, false);
  EXPECT_EQ(frame.At(2, 3), kTL);
  EXPECT_EQ(frame.At(10, 3), kEdge);
  // With alpha on and fill-centre off the centre piece is skipped, so the background shows
  // through.
  EXPECT_EQ(frame.At(10, 9), 0xFFFFFFFFu);

  Surface filled(20, 20, 0xFFFFFFFF);
  filled.render->DrawBitmapNineGrid({2, 3, 18, 15}, source_->GetBitmap(), 0, 0, 6, 6, 2, 2, 2, 2,
                                    true, 255, true);
  EXPECT_EQ(filled.At(10, 9), kCentre);
}

TEST_F(NineGrid, NoMarginsIsAPlainPartDrawAndHugeMarginsAreSafe) {
  Surface grid(6, 6, 0);
  grid.render->DrawBitmapNineGrid({0, 0, 6, 6}, source_->GetBitmap(), 0, 0, 6, 6, 0, 0, 0, 0, false,
                                  255, false);
  // With all margins 0 the nine-grid call must give the same result as copying the whole source.
  EXPECT_EQ(grid.Pixels(), test::Snapshot(*source_));

  // Margins that do not fit the destination or the source, or are
  // negative, draw nothing rather than corners outside the rectangle.
  Surface s(10, 10, 0x01010101);
  // Margins of 4 and 7 overrun the 6-wide source, INT_MAX makes the margin sum overflow, and -3 is
  // negative; none may draw.
  for (int m : {4, 7, 100, INT_MAX, -3}) {
    s.render->DrawBitmapNineGrid({0, 0, 10, 10}, source_->GetBitmap(), 0, 0, 6, 6, m, m, m, m,
                                 false, 255, true);
    s.render->DrawBitmapNineGrid({0, 0, 10, 10}, source_->GetBitmap(), 0, 0, 6, 6, m, m, m, m, true,
                                 255, true);
    // Margins 2 + 2 = 4 exceed the 3-wide destination, so this also draws nothing.
    s.render->DrawBitmapNineGrid({0, 0, 3, 3}, source_->GetBitmap(), 0, 0, 6, 6, 2, 2, 2, 2, false,
                                 255, true);
  }
  EXPECT_EQ(s.Pixels(), Words(100, 0x01010101));

  // Margins that just fit leave only the corners.
  Surface tight(4, 4, 0);
  // Here 2 + 2 = 4 fills the destination exactly, leaving the centre and the edges zero wide.
  tight.render->DrawBitmapNineGrid({0, 0, 4, 4}, source_->GetBitmap(), 0, 0, 6, 6, 2, 2, 2, 2,
                                   false, 255, true);
  EXPECT_EQ(tight.At(0, 0), kTL);
  EXPECT_EQ(tight.At(3, 0), kTR);
  EXPECT_EQ(tight.At(0, 3), kBL);
  EXPECT_EQ(tight.At(3, 3), kBR);
}

TEST(RenderBinding, ResizeKeepsTheSameSizeAndMakesANewClearedSurface) {
  Surface s(4, 4, 0xFFABCDEF);
  const std::uint8_t* before = s.image->GetBits();
  // Resizing to the current size keeps the same pixel memory and its contents.
  s.render->Resize(4, 4);
  EXPECT_EQ(s.image->GetBits(), before);
  EXPECT_EQ(s.Pixels(), Words(16, 0xFFABCDEF));

  // A new size makes a new image of zero words, and the renderer keeps drawing to it.
  s.render->Resize(6, 3);
  ASSERT_EQ(s.image->GetWidth(), 6);
  ASSERT_EQ(s.image->GetHeight(), 3);
  EXPECT_EQ(s.Pixels(), Words(18, 0));
  auto white = FilledImage(6, 3, 0xFFFFFFFF);  // already selected for drawing
  s.render->DrawBitmap({0, 0, 6, 3}, white->GetBitmap(), false, 255);
  EXPECT_EQ(s.Pixels(), Words(18, 0xFFFFFFFF));

  // After an impossible size the image has no bits; drawing and tinting then do nothing, and a
  // later valid Resize gives a cleared surface again.
  s.render->Resize(0, 3);  // a size no image can have: empty, and nothing breaks
  EXPECT_EQ(s.image->GetBits(), nullptr);
  s.render->DrawBitmap({0, 0, 6, 3}, white->GetBitmap(), false, 255);
  s.render->TintSurface(0xFFFFFFFF, 0);
  s.render->Resize(2, 2);
  EXPECT_EQ(s.Pixels(), Words(4, 0));
}

TEST(RenderBinding, UnboundOrEmptySurfacesIgnoreEveryOperation) {
  auto source = FilledImage(4, 4, 0xFFFFFFFF);
  std::unique_ptr<IImage> empty(CreateImage());
  const std::uint32_t block[] = {0xFFFFFFFF};
  // The same checks run for no image and for an image never given a size.
  for (IImage* bound : {static_cast<IImage*>(nullptr), empty.get()}) {
    test::RenderPtr render(CreateRenderGDI());
    render->BindImage(bound);
    // GetImage returns the pointer that was bound, even when that image holds no pixels.
    EXPECT_EQ(render->GetImage(), bound);
    render->Clear();
    render->Grayscale();
    render->TintSurface(0xFFFFFFFF, 0);
    render->FillRectBlend({0, 0, 4, 4}, 0xFFFFFFFF);
    render->CopyPixels(block, 1, 1, true);
    render->Resize(0, 0);
    render->DrawBitmap({0, 0, 4, 4}, source->GetBitmap(), false, 255);
    render->DrawBitmapNineGrid({0, 0, 4, 4}, source->GetBitmap(), 0, 0, 4, 4, 1, 1, 1, 1, true, 255,
                               true);
    render->DrawDC({0, 0, 4, 4}, render->GetMemoryDC(), false, 255);
    render->PresentTo(render->GetMemoryDC());
    render->ReservedSix(1, 2, 3, 4, 5, 6);
    render->ReservedFive(1, 2, 3, 4, 5);
    render->ReservedFour(1, 2, 3, 4);
    // With nothing to draw on, DrawText reports a height of 0.
    EXPECT_EQ(render->DrawText({0, 0, 4, 4}, u"x", 1, nullptr, 0), 0);
    render->BindImage(nullptr);
  }
}

// Freeing a bound image breaks the rule that it be unbound first; the
// renderer must still not touch the memory that went with it.
TEST(RenderBinding, AnImageFreedOrRecreatedWhileBoundIsHandledSafely) {
  auto white = FilledImage(4, 4, 0xFFFFFFFF);
  Surface s(4, 4, 0xFF000000);
  // The image is freed while still bound; every call below must leave the freed memory alone.
  s.image->Free();
  s.render->DrawBitmap({0, 0, 4, 4}, white->GetBitmap(), false, 255);
  s.render->Grayscale();
  EXPECT_EQ(s.render->DrawText({0, 0, 4, 4}, u"x", 1, nullptr, 0), 0);

  // Re-created behind the renderer's back: drawing goes to the new pixels.
  ASSERT_TRUE(s.image->Create(4, 4, 32, nullptr));
  s.image->Clear();
  s.render->DrawBitmap({0, 0, 2, 2}, white->GetBitmap(), false, 255);
  EXPECT_EQ(s.At(0, 0), 0xFFFFFFFFu);
  // Only the 2 x 2 top-left was drawn, so the opposite corner keeps the 0 left by Clear.
  EXPECT_EQ(s.At(3, 3), 0u);
}

TEST(RenderBinding, UnbindingAndReleaseGiveBackEveryGdiObject) {
  // One renderer is made and released first, so objects the platform makes once per process are
  // counted in before and not later.
  CreateRenderGDI()->Release();  // whatever the platform makes once per process
  const std::size_t before = platform::GdiLiveObjectCount();
  {
    auto a = FilledImage(4, 4, 0);
    auto b = FilledImage(4, 4, 0);
    IRender* render = CreateRenderGDI();
    ASSERT_NE(render, nullptr);
    render->BindImage(a.get());
    // Binding b unselects a; that is why freeing a below drops the live count by exactly one.
    render->BindImage(b.get());
    const std::size_t withBoth = platform::GdiLiveObjectCount();
    a->Free();  // no longer selected, so it can go
    EXPECT_EQ(platform::GdiLiveObjectCount(), withBoth - 1);
    // The clip regions must also be given back by the time the renderer is released.
    render->SetClipRect({0, 0, 2, 2}, platform::RGN_COPY);
    render->SetClipRect({1, 1, 3, 3}, platform::RGN_AND);
    render->BindImage(nullptr);
    b->Free();
    render->Release();
  }
  // The count is back at the baseline only when the images, the clip regions and the renderer's
  // own objects are all gone.
  EXPECT_EQ(platform::GdiLiveObjectCount(), before);
}

}  // namespace
}  // namespace marrowby
