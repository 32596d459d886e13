// The image as a container: creation, the empty-or-whole rule, pixel queries
// and the GDI objects it owns.
#include "imaging/image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/icon.h"

namespace marrowby {
namespace {

using platform::COLORREF;

std::unique_ptr<IImage> NewImage() { return std::unique_ptr<IImage>(CreateImage()); }

// A 32-bit view of the pixels, valid only while the image holds a 32 bpp bitmap.
std::uint32_t* Words(IImage& image) { return reinterpret_cast<std::uint32_t*>(image.GetBits()); }

// Checks all five accessors, since an empty image must report no bitmap, no bits and zeros for
// every size.
void ExpectEmpty(const IImage& image) {
  EXPECT_EQ(image.GetBitmap(), nullptr);
  EXPECT_EQ(image.GetBits(), nullptr);
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
  EXPECT_EQ(image.GetBitsPerPixel(), 0);
}

TEST(ImageCreate, FullHdCanvasIsTopDownWithFirstWordTopLeft) {
  auto image = NewImage();
  ASSERT_TRUE(image->Create(1920, 1080, 32, nullptr));
  ASSERT_NE(image->GetBits(), nullptr);
  ASSERT_NE(image->GetBitmap(), nullptr);
  EXPECT_EQ(image->GetWidth(), 1920);
  EXPECT_EQ(image->GetHeight(), 1080);
  EXPECT_EQ(image->GetBitsPerPixel(), 32);

  // Bytes in memory run B, G, R, A, so GetPixel should report the COLORREF 0x00302010, with red in
  // the low byte and alpha dropped.
  const std::uint8_t topLeft[4] = {0x30, 0x20, 0x10, 0xFF};  // B, G, R, A
  std::memcpy(image->GetBits(), topLeft, 4);
  // Word 1920 * 1080 - 1 = 2,073,599 has to read as (1919, 1079), which makes row 0 the first row
  // in memory (top-down).
  Words(*image)[1920 * 1080 - 1] = 0xFF0A0B0C;
  // Preset to a nonzero value so GetPixel must overwrite all four bytes, clearing the top byte as
  // well.
  COLORREF colour = 0xDEADBEEF;
  ASSERT_TRUE(image->GetPixel(0, 0, &colour));
  EXPECT_EQ(colour, 0x00302010u);
  ASSERT_TRUE(image->GetPixel(1919, 1079, &colour));
  EXPECT_EQ(colour, 0x000C0B0Au);

  platform::BITMAP info{};
  // The GDI bitmap the image owns reports the same size and depth as the accessors.
  ASSERT_NE(platform::GetObjectW(image->GetBitmap(), sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 1920);
  EXPECT_EQ(info.bmHeight, 1080);
  EXPECT_EQ(info.bmBitsPixel, 32);
}

TEST(ImageCreate, CopiesGivenPixelsAndClearZeroesAllFourBytes) {
  const std::vector<std::uint32_t> pixels = {0x11223344, 0x55667788, 0x99AABBCC,
                                             0xDDEEFF00, 0x01020304, 0x05060708};
  auto image = NewImage();
  // Create copies the six given words, two rows of three, unchanged.
  ASSERT_TRUE(image->Create(3, 2, 32, reinterpret_cast<const std::uint8_t*>(pixels.data())));
  EXPECT_EQ(std::vector<std::uint32_t>(Words(*image), Words(*image) + 6), pixels);

  // Clear sets all four bytes of every word to zero, alpha included: 0xDDEEFF00 becomes 0.
  image->Clear();
  EXPECT_EQ(std::vector<std::uint32_t>(Words(*image), Words(*image) + 6),
            std::vector<std::uint32_t>(6, 0));
}

// Re-creating from the image's own pixels must read them before the old
// bitmap goes away.
TEST(ImageCreate, AcceptsItsOwnPixelsAsSource) {
  auto image = NewImage();
  ASSERT_TRUE(image->Create(2, 2, 32, nullptr));
  for (std::uint32_t i = 0; i < 4; ++i) Words(*image)[i] = 0xFF000000u | i;
  // The source pointer is the image's own bits, which Create has to copy before it frees the old
  // bitmap.
  ASSERT_TRUE(image->Create(2, 2, 32, image->GetBits()));
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Words(*image)[i], 0xFF000000u | i);
}

TEST(ImageCreate, BadArgumentsFailAndLeaveTheImageEmpty) {
  struct Case {
    const char* name;
    int width, height, bitsPerPixel;
  };
  const Case cases[] = {
      {"zero width", 0, 5, 32},
      {"zero height", 5, 0, 32},
      {"negative width", -4, 5, 32},
      {"negative height", 5, -4, 32},
      {"both at int max", INT_MAX, INT_MAX, 32},
      {"beyond the pixel budget", 70000, 70000, 32},
      {"24 bpp", 4, 4, 24},
      {"0 bpp", 4, 4, 0},
      {"negative bpp", 4, 4, -32},
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    auto image = NewImage();
    // Starting from a valid 8 x 8 image shows that a refused Create empties the image rather than
    // leaving it as it was.
    ASSERT_TRUE(image->Create(8, 8, 32, nullptr));
    EXPECT_FALSE(image->Create(c.width, c.height, c.bitsPerPixel, nullptr));
    ExpectEmpty(*image);
  };
  for (const Case& c : cases) check(c);
}

TEST(ImageCreate, FreeReleasesTheBitmapAndMayRepeat) {
  const std::size_t before = platform::GdiLiveObjectCount();
  {
    auto image = NewImage();
    ASSERT_TRUE(image->Create(16, 16, 32, nullptr));
    // Each created image adds exactly one live GDI object.
    EXPECT_EQ(platform::GdiLiveObjectCount(), before + 1);
    image->Free();
    ExpectEmpty(*image);
    // A second Free, and Clear on an empty image, change nothing and free no other object.
    image->Free();
    image->Clear();
    EXPECT_EQ(platform::GdiLiveObjectCount(), before);
    ASSERT_TRUE(image->Create(4, 4, 32, nullptr));
  }
  EXPECT_EQ(platform::GdiLiveObjectCount(), before);  // the destructor freed it
}

// A new image starts empty, and every query, probe, save and icon request on it is refused.
TEST(ImageEmpty, EveryOperationIsARefusal) {
  auto image = NewImage();
  ExpectEmpty(*image);
  COLORREF colour = 0;
  std::uint8_t buffer[16];
  std::uint32_t size = sizeof buffer;
  int x = -1, y = -1;
  EXPECT_FALSE(image->GetPixel(0, 0, &colour));
  EXPECT_FALSE(image->PixelInRange(0, 0, 0, 0xFFFFFF));
  EXPECT_FALSE(image->LineInRange(0, 0, 4, 0, 0, 0, 0xFFFFFF));
  EXPECT_FALSE(image->LineInRange(5, 5, 2, 1, 0, 0, 0xFFFFFF));
  EXPECT_FALSE(image->FindOnLineAt(&x, &y, 0, 0, 4, 0, 0, 0xFFFFFF));
  EXPECT_FALSE(image->ScanLineForColour(&x, &y, nullptr, nullptr, 0, 0, 4, 0, 0, 0xFFFFFF));
  EXPECT_FALSE(image->SaveJpegToMemory(buffer, &size, 90));
  EXPECT_FALSE(image->ReservedOperation(1, 2, 3));
  EXPECT_EQ(image->CreateIcon(0, 0), nullptr);
  image->Clear();
  ExpectEmpty(*image);
}

TEST(ImagePixels, GetPixelHonoursTheBounds) {
  auto image = NewImage();
  ASSERT_TRUE(image->Create(3, 2, 32, nullptr));
  image->Clear();
  struct Case {
    int x, y;
    bool inside;
  };
  const Case cases[] = {
      {0, 0, true},  {2, 1, true},  {-1, 0, false},      {0, -1, false},
      {3, 0, false}, {0, 2, false}, {INT_MIN, 0, false}, {INT_MAX, INT_MAX, false}};
  for (const Case& c : cases) {
    COLORREF colour = 0;
    EXPECT_EQ(image->GetPixel(c.x, c.y, &colour), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(image->PixelInRange(c.x, c.y, 0, 0xFFFFFF), c.inside) << c.x << "," << c.y;
  }
}

// Red is compared with the low bytes of low and high, green with the second,
// blue with the third; both ends included, alpha and the top bytes ignored.
TEST(ImagePixels, PixelInRangeComparesEachChannelInclusively) {
  auto image = NewImage();
  ASSERT_TRUE(image->Create(1, 1, 32, nullptr));
  // As a COLORREF this pixel is 0x302010, which is why the exact-match case below uses that value.
  Words(*image)[0] = 0x00102030;  // alpha 0, red 0x10, green 0x20, blue 0x30
  struct Case {
    COLORREF low, high;
    bool inRange;
  };
  const Case cases[] = {
      {0x302010, 0x302010, true},  // exact on both ends
      {0x000000, 0xFFFFFF, true},
      {0xFF302010, 0x00302010, true},  // top bytes play no part
      {0x302011, 0xFFFFFF, false},     // red above the pixel's
      {0x000000, 0x30200F, false},     // red below
      {0x302110, 0xFFFFFF, false},     // green
      {0x000000, 0x301F10, false},
      {0x312010, 0xFFFFFF, false},  // blue
      {0x000000, 0x2F2010, false},
      {0x102030, 0x102030, false},  // the same bytes in the wrong order
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image->PixelInRange(0, 0, c.low, c.high), c.inRange)
        << std::hex << c.low << ".." << c.high;
  }
}

TEST(ImageFromBitmap, CopiesAtTheSameSizeAndAveragesWhenShrinking) {
  auto source = NewImage();
  ASSERT_TRUE(source->Create(4, 4, 32, nullptr));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Left half white, right half black, all opaque.
      Words(*source)[y * 4 + x] = x < 2 ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
  auto same = NewImage();
  // At the same size the copy is byte for byte.
  ASSERT_TRUE(same->CreateFromBitmap(source->GetBitmap(), 4, 4));
  EXPECT_EQ(std::memcmp(same->GetBits(), source->GetBits(), 4 * 4 * 4), 0);

  auto half = NewImage();
  ASSERT_TRUE(half->CreateFromBitmap(source->GetBitmap(), 2, 2));
  EXPECT_EQ(half->GetWidth(), 2);
  EXPECT_EQ(half->GetBitsPerPixel(), 32);
  // Halftone averages areas; its filter may reach a little past each block.
  COLORREF colour = 0;
  // Pixel (0, 1) comes from the white half, so its red byte is near 255; (1, 1) comes from the
  // black half and is near 0.
  ASSERT_TRUE(half->GetPixel(0, 1, &colour));
  EXPECT_NEAR(static_cast<int>(colour & 0xFF), 255, 6);
  ASSERT_TRUE(half->GetPixel(1, 1, &colour));
  EXPECT_NEAR(static_cast<int>(colour & 0xFF), 0, 6);
  // Alpha stays 0xFF after halftone scaling.
  EXPECT_EQ(Words(*half)[0] >> 24, 0xFFu);

  auto squeezed = NewImage();  // 4 columns into 1: the mean grey
  // Two white and two black columns average to about 127.5, hence 128 within 2.
  ASSERT_TRUE(squeezed->CreateFromBitmap(source->GetBitmap(), 1, 1));
  ASSERT_TRUE(squeezed->GetPixel(0, 0, &colour));
  EXPECT_NEAR(static_cast<int>(colour & 0xFF), 128, 2);
}

TEST(ImageFromBitmap, AcceptsItsOwnBitmapAsSource) {
  auto image = NewImage();
  ASSERT_TRUE(image->Create(2, 2, 32, nullptr));
  for (int i = 0; i < 4; ++i) Words(*image)[i] = 0xFF336699u;
  // Scaling its own bitmap up from 2 x 2 to 4 x 4 must read the source first; a uniform colour
  // keeps every word exactly.
  ASSERT_TRUE(image->CreateFromBitmap(image->GetBitmap(), 4, 4));
  EXPECT_EQ(image->GetWidth(), 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Words(*image)[i], 0xFF336699u) << i;
}

TEST(ImageFromBitmap, RefusesWhatIsNotABitmap) {
  auto image = NewImage();
  ASSERT_TRUE(image->Create(2, 2, 32, nullptr));
  // A null source is refused before anything is touched, so the bitmap remains.
  EXPECT_FALSE(image->CreateFromBitmap(nullptr, 2, 2));
  EXPECT_NE(image->GetBitmap(), nullptr);  // a null source touches nothing

  auto other = NewImage();
  ASSERT_TRUE(other->Create(2, 2, 32, nullptr));
  // A zero width is refused after the old picture is gone, leaving the image empty.
  EXPECT_FALSE(image->CreateFromBitmap(other->GetBitmap(), 0, 2));
  ExpectEmpty(*image);

  int notAHandle = 0;
  // The address of an int is not a GDI bitmap, so the load fails and the image is left empty.
  EXPECT_FALSE(image->CreateFromBitmap(reinterpret_cast<platform::HBITMAP>(&notAHandle), 2, 2));
  ExpectEmpty(*image);
}

TEST(ImageIcon, IsMadeFromTheBitmapAndOwnedByTheCaller) {
  auto image = NewImage();
  ASSERT_TRUE(image->Create(32, 32, 32, nullptr));
  // The first icon may create objects the platform keeps afterwards, so the baseline is taken only
  // after one icon has been made and destroyed.
  platform::DestroyIcon(image->CreateIcon(0, 0));  // whatever the platform makes once
  const std::size_t before = platform::GdiLiveObjectCount();
  const platform::HICON icon = image->CreateIcon(7, 9);
  ASSERT_NE(icon, nullptr);
  // Only the icon remains live; the mask made while building it has already been released.
  EXPECT_EQ(platform::GdiLiveObjectCount(), before + 1);  // the icon; the mask is gone
  EXPECT_NE(platform::DestroyIcon(icon), 0);
  EXPECT_EQ(platform::GdiLiveObjectCount(), before);
  // The caller owns the icon; destroying it leaves the image's own bitmap in place.
  EXPECT_NE(image->GetBitmap(), nullptr);  // the image keeps its own bitmap
}

}  // namespace
}  // namespace marrowby
