// The committed assets in the forms the executable's readers expect.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "card/card_file.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_segments.h"
#include "platform/resources/resources.h"

namespace marrowby {
namespace {

// A missing file yields an empty vector, which each test asserts against before using it.
std::vector<std::uint8_t> ReadAsset(const std::string& relative) {
  std::ifstream in(std::string(MARROWBY_SOURCE_DIR) + "/resources/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads an unsigned little-endian integer of 1 to 4 bytes at offset at, shifting the highest byte
// in first: bytes 28 00 00 00 give 40. at() throws instead of reading past the end.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
  return v;
}

// The frame marker (SOFn) of a JPEG stream, or 0.
int FrameMarker(const std::vector<std::uint8_t>& jpeg) {
  // Starts after the 2-byte start-of-image marker. Each segment's 16-bit big-endian length counts
  // its own two length bytes but not the FF xx marker, hence the added 2.
  std::size_t i = 2;
  // Stops with 0 when fewer than 4 bytes remain or when the byte where a marker should begin is
  // not FF.
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    const int marker = jpeg[i + 1];
    // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) lie in C0 to CF but are
    // not frame headers.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      return marker;
    }
    i += 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  }
  return 0;
}

// The bytes the executable's own pack holds for (type, id); empty when absent.
std::vector<std::uint8_t> PackedResource(platform::LPCWSTR type, int id) {
  using namespace platform;
  // The running test executable, whose own resource pack is checked.
  const HMODULE self = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(id), type);
  if (found == nullptr) return {};
  // The bytes are copied out into the returned vector rather than kept as a pointer into the
  // module.
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(self, found)));
  if (bytes == nullptr) return {};
  return {bytes, bytes + SizeofResource(self, found)};
}

TEST(CardAssets, PackCarriesEachFileUnderItsTypeAndId) {
  struct Case {
    platform::LPCWSTR type;
    int id;
    const char* file;
  };
  // Template 145 is looked up under the lowercase type "png", so the lookup is expected to find a
  // string type regardless of case. Type 2 is RT_BITMAP, 14 RT_GROUP_ICON and 6 RT_STRING.
  const Case cases[] = {
      {u"PNG", 144, "templates/template_144.jpg"},
      {u"png", 145, "templates/template_145.jpg"},
      {u"PNG", 146, "templates/template_146.jpg"},
      {u"PNG", 147, "templates/template_147.jpg"},
      {u"PNG", 148, "templates/template_148.jpg"},
      {platform::MAKEINTRESOURCEW(2), 131, "banner_131.dib"},
#if !defined(_WIN32)
      // On Windows these two are an ICON group and a STRINGTABLE entry, as
      // LoadImageW and LoadStringW read them; platform_resources_win_checks
      // compares them with the files through those calls.
      {platform::MAKEINTRESOURCEW(14), 128, "icon_128.ico"},
      {platform::MAKEINTRESOURCEW(6), 101, "strings/string_101.utf16le"},
#endif
  };
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    [&] {
      const auto file = ReadAsset(c.file);
      ASSERT_FALSE(file.empty()) << c.file;
      EXPECT_TRUE(PackedResource(c.type, c.id) == file) << c.file;
    }();
  }
}

TEST(CardAssets, TemplatesAreBaselineFullHdJpegs) {
  for (int id = 144; id <= 148; ++id) {
    SCOPED_TRACE(::testing::Message() << "template " << id);
    [&] {
      const auto jpeg = ReadAsset("templates/template_" + std::to_string(id) + ".jpg");
      ASSERT_FALSE(jpeg.empty()) << id;
      // 0xC0 is SOF0, the baseline DCT frame; an extended (C1) or progressive (C2) frame fails
      // here.
      EXPECT_EQ(FrameMarker(jpeg), 0xC0) << id << " is not baseline";
      std::uint8_t* pixels = nullptr;
      int width = 0, height = 0, bpp = 0;
      ASSERT_TRUE(DecodeJpeg(jpeg.data(), static_cast<std::uint32_t>(jpeg.size()), &pixels, &width,
                             &height, &bpp))
          << id;
      std::free(pixels);
      EXPECT_EQ(width, 1920) << id;
      EXPECT_EQ(height, 1080) << id;
    }();
  }
}

// So that cards copy the templates' coded segments instead of taking the
// pixel path.
TEST(CardAssets, TemplatesAreCodedAsTheCardEncoderCodesInRestartSegments) {
  for (int id = 144; id <= 148; ++id) {
    SCOPED_TRACE(::testing::Message() << "template " << id);
    [&] {
      const auto jpeg = ReadAsset("templates/template_" + std::to_string(id) + ".jpg");
      JpegSegmentedScan scan;
      ASSERT_TRUE(ParseJpegSegments(jpeg.data(), jpeg.size(), scan)) << id;
      EXPECT_EQ(scan.segmentColumns, 15) << id;  // 128 pixels each
      // 1080 / 135 = 8 pixel rows per segment, and 1920 / 15 = 128 pixels per segment column.
      EXPECT_EQ(scan.segmentRows, 135) << id;

      // Encodes one segment's worth of uniform grey with the card encoder's settings at quality
      // 100 and the template's restart interval. SameJpegCoding then requires the template's
      // coding to match the encoder's.
      JpegEncoding encoding = CardJpegEncoding(100);
      encoding.restartInterval = scan.restartInterval;
      // 128 x 8 pixels at 4 bytes each (BGRX), every byte 128.
      const std::vector<std::uint8_t> grey(128 * 8 * 4, 128);
      platform::MallocBlock stream;
      ASSERT_TRUE(EncodeJpegBgrx(grey.data(), 128, 8, encoding, stream));
      JpegSegmentedScan card;
      EXPECT_TRUE(ParseJpegSegments(stream.get(), stream.size(), card));
      EXPECT_TRUE(SameJpegCoding(scan, card)) << id;
    }();
  }
}

TEST(CardAssets, BannerIsA32BitBottomUpDib) {
  const auto dib = ReadAsset("banner_131.dib");
  ASSERT_GE(dib.size(), 40u);
  EXPECT_EQ(Le(dib, 0, 4), 40u);       // BITMAPINFOHEADER
  EXPECT_EQ(Le(dib, 4, 4), 538u);      // width
  EXPECT_EQ(Le(dib, 8, 4), 120u);      // height, positive: bottom-up
  EXPECT_EQ(Le(dib, 14, 2), 32u);      // bits per pixel
  EXPECT_EQ(Le(dib, 16, 4), 0u);       // BI_RGB
  // 40 + 538 * 120 * 4 = 258,280 bytes: the header is followed directly by the pixels, with no
  // palette and no file header.
  EXPECT_EQ(dib.size(), 40u + 538u * 120u * 4u);
}

TEST(CardAssets, IconHoldsEverySizeAt32Bits) {
  const auto ico = ReadAsset("icon_128.ico");
  ASSERT_GE(ico.size(), 6u);
  ASSERT_EQ(Le(ico, 2, 2), 1u);  // icon, not cursor
  const std::uint32_t count = Le(ico, 4, 2);
  std::vector<int> sizes;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The icon directory header is 6 bytes and each entry 16; a width byte of 0 stands for 256.
    const std::size_t entry = 6 + 16 * i;
    const int size = ico.at(entry) == 0 ? 256 : ico.at(entry);
    sizes.push_back(size);
    EXPECT_EQ(Le(ico, entry + 6, 2), 32u) << size;
    const std::uint32_t bytes = Le(ico, entry + 8, 4), offset = Le(ico, entry + 12, 4);
    ASSERT_LE(std::uint64_t{offset} + bytes, ico.size()) << size;
    // An image beginning 0x89 'P' is stored as PNG and has no BITMAPINFOHEADER to check.
    const bool png = ico.at(offset) == 0x89 && ico.at(offset + 1) == 'P';
    if (!png) {
      EXPECT_EQ(Le(ico, offset + 8, 4), 2u * size) << "XOR and AND rows, " << size;
      EXPECT_EQ(Le(ico, offset + 14, 2), 32u) << size;
    }
  }
  // The order counts: the entries must list the sizes ascending, with 256 last.
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

TEST(CardAssets, AboutStringIsUtf16le) {
  const auto bytes = ReadAsset("strings/string_101.utf16le");
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Joins bytes low-first into UTF-16 code units; an odd trailing byte is ignored.
    text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  EXPECT_EQ(text, u"关于 Marrowby(&A)...");
}

}  // namespace
}  // namespace marrowby
