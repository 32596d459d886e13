// Loading by signature, the empty-after-failed-decode rule, and saving to
// memory and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "platform/base/utf.h"
#include "tests/support/scratch_folder.h"

namespace marrowby {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 2 x 2 RGBA, 8 bits: (50,100,200,128) (1,2,3,255) / (255,255,255,0) (10,20,30,255).
const Bytes kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02,
                    0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00, 0x00, 0x00,
                    0x1A, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x30, 0x4A, 0x39, 0xD1,
                    0xC0, 0xC8, 0xC4, 0xFC, 0x9F, 0xE1, 0xFF, 0xFF, 0xFF, 0x0C, 0x5C, 0x22,
                    0x72, 0xFF, 0x01, 0x3D, 0x22, 0x07, 0x1C, 0xA5, 0x6C, 0x40, 0xDF, 0x00,
                    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// Premultiplied B, G, R, A.
const Bytes kPngPixels = {100, 50, 25, 128, 3, 2, 1, 255, 0, 0, 0, 0, 30, 20, 10, 255};

// Hands the raw pointer from CreateImage to a unique_ptr, so the image is destroyed on every exit
// from a test, including the early return of a failed ASSERT.
std::unique_ptr<IImage> NewImage() { return std::unique_ptr<IImage>(CreateImage()); }

// Copies width * height * 4 bytes from GetBits, which assumes 32 bits per pixel and rows with no
// padding; a 2 x 2 image gives 16 bytes, the size of kPngPixels.
Bytes PixelBytes(const IImage& image) {
  // The size_t cast comes first, so the whole product is size_t arithmetic rather than int; for
  // 1920 x 1080 that is 8,294,400 bytes.
  const std::size_t n = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 4;
  return Bytes(image.GetBits(), image.GetBits() + n);
}

// An opaque picture with smooth gradients, which JPEG keeps closely.
std::unique_ptr<IImage> Gradient(int width, int height) {
  auto image = NewImage();
  // Returns nullptr when Create refuses the size, which the full-size test checks before using the
  // canvas.
  if (!image->Create(width, height, 32, nullptr)) return nullptr;
  auto* words = reinterpret_cast<std::uint32_t*>(image->GetBits());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red ramps across the width and green down the height with integer division; for width 16,
      // x = 15 gives 15 * 255 / 16 = 239.
      const std::uint32_t r = x * 255 / width, g = y * 255 / height, b = 128;
      // Alpha goes in the top byte, then red, green and blue, the word layout the other tests read
      // back through GetPixel.
      words[y * width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  return image;
}

// SaveJpegToMemory takes the buffer's capacity in size and writes back the number of bytes
// produced, so the resize trims the 4 MiB (1 << 22) buffer to the stream; an empty result means
// the save failed.
Bytes EncodedJpeg(IImage& image, int quality = 90) {
  Bytes out(1 << 22);
  std::uint32_t size = static_cast<std::uint32_t>(out.size());
  if (!image.SaveJpegToMemory(out.data(), &size, quality)) return {};
  out.resize(size);
  return out;
}

// Binary mode writes the bytes unchanged; the count is cast because write takes a signed
// streamsize.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The largest and the average absolute difference per byte, taken over all four channels including
// alpha.
struct Difference {
  int max = 0;
  double mean = 0;
};

Difference Compare(const IImage& a, const IImage& b) {
  const Bytes pa = PixelBytes(a), pb = PixelBytes(b);
  Difference d;
  // Buffers of different sizes get 255 for both fields, the worst per-byte value, so any tolerance
  // check fails instead of comparing mismatched pixels.
  if (pa.size() != pb.size()) return {255, 255};
  long long sum = 0;
  for (std::size_t i = 0; i < pa.size(); ++i) {
    // Both bytes are promoted to int before the subtraction, so 10 - 200 gives -190 and abs gives
    // 190 rather than a wrapped value.
    const int diff = std::abs(pa[i] - pb[i]);
    d.max = std::max(d.max, diff);
    sum += diff;
  }
  // Guards the division when both images are empty and have no bytes.
  d.mean = pa.empty() ? 0 : static_cast<double>(sum) / pa.size();
  return d;
}

// The premultiplied values follow from the source pixels: (50,100,200,128) becomes blue 200 * 128
// / 255 ≈ 100, green ≈ 50, red ≈ 25, and the fully transparent pixel becomes all zeros.
TEST(ImageLoad, PngSignatureGoesToThePngDecoder) {
  auto image = NewImage();
  ASSERT_TRUE(image->LoadFromMemory(kPng.data(), kPng.size()));
  EXPECT_EQ(image->GetWidth(), 2);
  EXPECT_EQ(image->GetHeight(), 2);
  EXPECT_EQ(image->GetBitsPerPixel(), 32);
  EXPECT_EQ(PixelBytes(*image), kPngPixels);

  // The direct PNG loader must produce the same bytes as the signature-based dispatch.
  auto direct = NewImage();
  ASSERT_TRUE(direct->LoadPngFromMemory(kPng.data(), kPng.size()));
  EXPECT_EQ(PixelBytes(*direct), kPngPixels);
}

TEST(ImageLoad, JpegSignatureGoesToTheJpegDecoderAndReplacesThePicture) {
  auto source = Gradient(16, 8);
  const Bytes jpeg = EncodedJpeg(*source);
  // Also catches a failed encode, since EncodedJpeg returns an empty vector when the save fails.
  ASSERT_GT(jpeg.size(), 3u);

  auto image = NewImage();
  // Loading the 2 x 2 PNG first means the JPEG load has to replace the whole picture, size
  // included, not just the pixels.
  ASSERT_TRUE(image->LoadFromMemory(kPng.data(), kPng.size()));
  ASSERT_TRUE(image->LoadFromMemory(jpeg.data(), jpeg.size()));
  EXPECT_EQ(image->GetWidth(), 16);  // the whole picture, size included
  EXPECT_EQ(image->GetHeight(), 8);
  // A tolerance of 24 per byte covers JPEG's loss at quality 90.
  EXPECT_LE(Compare(*image, *source).max, 24);
}

TEST(ImageLoad, UnknownOrShortSignaturesKeepThePreviousPicture) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Each case is either an unrecognised format or a signature too short to recognise; unlike a
  // failed decode (next test), these keep the previous picture.
  const Case cases[] = {
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
      {"PNG signature cut to 3 bytes", {0x89, 'P', 'N'}},
      {"JPEG signature cut to 2 bytes", {0xFF, 0xD8}},
      {"BMP", {'B', 'M', 0, 0, 0, 0}},
  };
  // A lambda makes a failed ASSERT return from this case alone, and SCOPED_TRACE names the case in
  // any failure message.
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    auto image = NewImage();
    ASSERT_TRUE(image->LoadFromMemory(kPng.data(), kPng.size()));
    EXPECT_FALSE(image->LoadFromMemory(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(PixelBytes(*image), kPngPixels);
  };
  for (const Case& c : cases) check(c);
  auto image = NewImage();
  ASSERT_TRUE(image->LoadFromMemory(kPng.data(), kPng.size()));
  // A null pointer with a nonzero length, and a zero length, are both refused before any decoding,
  // by the dispatcher and by the fixed-format loaders alike.
  EXPECT_FALSE(image->LoadFromMemory(nullptr, 100));
  EXPECT_FALSE(image->LoadFromMemory(kPng.data(), 0));
  EXPECT_FALSE(image->LoadPngFromMemory(nullptr, 100));
  EXPECT_FALSE(image->LoadJpegFromMemory(kPng.data(), 0));
  EXPECT_EQ(PixelBytes(*image), kPngPixels);
}

// Once a decoder has been chosen, by signature or by calling a fixed loader, a failure empties the
// image instead of keeping the old picture.
TEST(ImageLoad, AFailedDecodeLeavesTheImageEmpty) {
  auto source = Gradient(8, 8);
  const Bytes jpeg = EncodedJpeg(*source);
  // Starts with the 0xFF 0xD8 pair that a saved JPEG begins with (checked in
  // ToMemoryCutsTheStreamToTheBuffer), so it reaches the JPEG decoder and fails there.
  Bytes corruptJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  // Forty bytes keep the complete PNG signature, so the dispatcher chooses the PNG decoder, which
  // then runs out of data.
  Bytes corruptPng(kPng.begin(), kPng.begin() + 40);  // cut inside IDAT
  struct Case {
    const char* name;
    Bytes bytes;
    // A pointer to a member function lets one table drive the dispatcher and both fixed loaders
    // through the same check.
    bool (IImage::*load)(const std::uint8_t*, std::uint32_t);
  };
  const Case cases[] = {
      {"garbage after a JPEG signature", corruptJpeg, &IImage::LoadFromMemory},
      {"PNG cut short", corruptPng, &IImage::LoadFromMemory},
      {"JPEG given to the PNG loader", jpeg, &IImage::LoadPngFromMemory},
      {"PNG given to the JPEG loader", kPng, &IImage::LoadJpegFromMemory},
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    auto image = NewImage();
    ASSERT_TRUE(image->LoadFromMemory(kPng.data(), kPng.size()));
    // Calls the chosen loader on the image through the member pointer; the size is cast to the
    // loaders' uint32_t length.
    EXPECT_FALSE(((*image).*c.load)(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())));
    // Bitmap, width and bits must all be cleared together; a half-cleared image would fail one of
    // these three checks.
    EXPECT_EQ(image->GetBitmap(), nullptr);
    EXPECT_EQ(image->GetWidth(), 0);
    EXPECT_EQ(image->GetBits(), nullptr);
  };
  for (const Case& c : cases) check(c);
}

TEST(ImageSave, ToMemoryCutsTheStreamToTheBuffer) {
  auto image = Gradient(64, 64);
  // Quality 100 gives a stream well over 100 bytes, so the 100-byte buffer below is certain to be
  // too small.
  const Bytes full = EncodedJpeg(*image, 100);
  ASSERT_GT(full.size(), 100u);
  // A JPEG stream starts with the SOI marker FF D8 and ends with the EOI marker FF D9, so these
  // checks show the stream is complete.
  EXPECT_EQ(full[0], 0xFF);
  EXPECT_EQ(full[1], 0xD8);
  EXPECT_EQ(full[full.size() - 2], 0xFF);
  EXPECT_EQ(full[full.size() - 1], 0xD9);

  // Filled with 0xAA so that any byte the save failed to write would differ from the stream.
  Bytes small(100, 0xAA);
  std::uint32_t size = 100;
  // A buffer that is too small still succeeds: size reports 100 and the buffer holds the first 100
  // bytes of the same encoding, which also shows that encoding the same image at the same quality
  // gives the same bytes.
  ASSERT_TRUE(image->SaveJpegToMemory(small.data(), &size, 100));
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(small, Bytes(full.begin(), full.begin() + 100));
}

TEST(ImageSave, ToMemoryRefusesMissingArguments) {
  auto image = Gradient(8, 8);
  std::uint8_t buffer[64];
  std::uint32_t size = 0;
  // A zero capacity, a null buffer and a null size pointer are each refused.
  EXPECT_FALSE(image->SaveJpegToMemory(buffer, &size, 90));
  size = sizeof buffer;
  EXPECT_FALSE(image->SaveJpegToMemory(nullptr, &size, 90));
  EXPECT_FALSE(image->SaveJpegToMemory(buffer, nullptr, 90));
}

TEST(ImageFiles, SaveAndLoadThroughEveryFileLoader) {
  test::ScratchFolder dir;
  auto source = Gradient(40, 30);
  const std::string jpegPath = dir.File("picture.jpg");
  const std::string pngPath = dir.File("picture.png");
  // The JPEG goes through the file writer under test; the PNG is written raw from kPng.
  ASSERT_TRUE(source->SaveJpegToFileA(jpegPath.c_str(), 95));
  WriteFile(pngPath, kPng);
  // The W loaders take UTF-16 paths, so the UTF-8 paths are converted once here.
  const std::u16string jpegWide = platform::Utf8ToUtf16(jpegPath);
  const std::u16string pngWide = platform::Utf8ToUtf16(pngPath);

  struct Case {
    const char* name;
    bool isPng;
    // std::function holds the capturing lambdas, which keep references to the paths above.
    std::function<bool(IImage&)> load;
  };
  const Case cases[] = {
      {"LoadFromFileA jpeg", false, [&](IImage& i) { return i.LoadFromFileA(jpegPath.c_str()); }},
      {"LoadFromFileW jpeg", false, [&](IImage& i) { return i.LoadFromFileW(jpegWide.c_str()); }},
      {"LoadFromFileA png", true, [&](IImage& i) { return i.LoadFromFileA(pngPath.c_str()); }},
      {"LoadJpegFromFileA", false,
       [&](IImage& i) { return i.LoadJpegFromFileA(jpegPath.c_str()); }},
      {"LoadJpegFromFileW", false,
       [&](IImage& i) { return i.LoadJpegFromFileW(jpegWide.c_str()); }},
      {"LoadPngFromFileA", true, [&](IImage& i) { return i.LoadPngFromFileA(pngPath.c_str()); }},
      {"LoadPngFromFileW", true, [&](IImage& i) { return i.LoadPngFromFileW(pngWide.c_str()); }},
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    auto image = NewImage();
    ASSERT_TRUE(c.load(*image));
    if (c.isPng) {
      EXPECT_EQ(PixelBytes(*image), kPngPixels);
    } else {
      EXPECT_EQ(image->GetWidth(), 40);
      EXPECT_EQ(image->GetHeight(), 30);
      // The JPEG loaders must return the same 40 x 30 size and stay within JPEG's loss of the
      // source.
      EXPECT_LE(Compare(*image, *source).max, 24);
    }
  };
  for (const Case& c : cases) check(c);
}

TEST(ImageFiles, MissingFilesAndNullPathsChangeNothing) {
  test::ScratchFolder dir;
  const std::string missing = dir.File("missing.jpg");
  const std::u16string missingWide = platform::Utf8ToUtf16(missing);
  auto image = NewImage();
  ASSERT_TRUE(image->LoadFromMemory(kPng.data(), kPng.size()));
  // Missing files and null paths are refused before any decoder runs, so unlike a failed decode
  // they leave the picture as it was.
  EXPECT_FALSE(image->LoadFromFileA(missing.c_str()));
  EXPECT_FALSE(image->LoadFromFileW(missingWide.c_str()));
  EXPECT_FALSE(image->LoadJpegFromFileA(missing.c_str()));
  EXPECT_FALSE(image->LoadPngFromFileW(missingWide.c_str()));
  EXPECT_FALSE(image->LoadFromFileA(nullptr));
  EXPECT_FALSE(image->LoadFromFileW(nullptr));
  EXPECT_FALSE(image->LoadJpegFromFileW(nullptr));
  EXPECT_FALSE(image->LoadPngFromFileA(nullptr));
  // The 2 x 2 picture survives all eight failed loads.
  EXPECT_EQ(PixelBytes(*image), kPngPixels);

  // Null save paths must not create anything in the folder; an empty listing proves no file,
  // temporary or final, was written.
  EXPECT_FALSE(image->SaveJpegToFileA(nullptr, 100));
  EXPECT_FALSE(image->SaveJpegToFileW(nullptr, 100));
  EXPECT_TRUE(dir.Entries().empty());
}

// The card's own path: a full-size canvas saved at quality 100 under a
// Chinese file name and read back.
TEST(ImageFiles, FullHdCanvasRoundTripsThroughAJpegFile) {
  test::ScratchFolder dir;
  auto canvas = Gradient(1920, 1080);
  ASSERT_NE(canvas, nullptr);
  // A non-ASCII file name exercises the conversion to UTF-16 and the W entry points end to end.
  const std::u16string path = platform::Utf8ToUtf16(dir.File("玩家_吃鸡.jpg"));
  ASSERT_TRUE(canvas->SaveJpegToFileW(path.c_str(), 100));

  auto loaded = NewImage();
  ASSERT_TRUE(loaded->LoadFromFileW(path.c_str()));
  ASSERT_EQ(loaded->GetWidth(), 1920);
  ASSERT_EQ(loaded->GetHeight(), 1080);
  const Difference d = Compare(*loaded, *canvas);
  // At quality 100 the loss on smooth gradients stays at 8 or less per byte, with a mean under
  // one.
  EXPECT_LE(d.max, 8);
  EXPECT_LT(d.mean, 1.0);
  // Exactly one entry means the save left behind nothing but the final file.
  EXPECT_EQ(dir.Entries().size(), 1u);  // no temporary left beside it
}

}  // namespace
}  // namespace marrowby
