#include "imaging/jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "allocation_probe.h"
#include "fixtures.h"

namespace marrowby::test {
namespace {

constexpr std::uint8_t kSof0 = 0xC0;
constexpr std::uint8_t kSof2 = 0xC2;
constexpr std::uint8_t kDqt = 0xDB;
constexpr std::uint8_t kSos = 0xDA;

Bytes SmallJpeg(const JpegOptions& options = {}) {
  return WriteJpeg(MakeSmoothPicture(37, 23), options);
}

// The stream with its frame header claiming another size.
Bytes WithFrameSize(Bytes stream, std::uint16_t width, std::uint16_t height) {
  const std::size_t sof = FindMarker(stream, kSof0);
  stream[sof + 5] = static_cast<std::uint8_t>(height >> 8);
  stream[sof + 6] = static_cast<std::uint8_t>(height);
  stream[sof + 7] = static_cast<std::uint8_t>(width >> 8);
  stream[sof + 8] = static_cast<std::uint8_t>(width);
  return stream;
}

int MaxDifference(const Bytes& a, const Bytes& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  }
  return worst;
}

TEST(DecodeJpeg, RefusesShortInputAndLeavesOutputsAlone) {
  const Bytes stream = SmallJpeg();
  struct Case {
    const char* name;
    const std::uint8_t* data;
    std::size_t size;
  };
  const Case cases[] = {
      {"null", nullptr, 64},
      {"empty", stream.data(), 0},
      {"five bytes", stream.data(), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded decoded = RunDecoder(DecodeJpeg, c.data, c.size);
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(decoded.outputsUntouched);
  }
}

TEST(DecodeJpeg, DamagedOrForeignStreamsFailWithoutLeaks) {
  const Bytes good = SmallJpeg();
  Bytes noComponents = good;
  noComponents[FindMarker(good, kSof0) + 9] = 0;
  // The reader skips the rest of this segment, and the skip runs past the end.
  Bytes segmentPastEnd(good.begin(), good.begin() + 40);
  segmentPastEnd[4] = 0xFF;
  segmentPastEnd[5] = 0xF0;
  Bytes twelveBitBaseline = good;
  twelveBitBaseline[FindMarker(good, kSof0) + 4] = 12;
  struct Case {
    const char* name;
    Bytes stream;
  };
  const Case cases[] = {
      {"seven bytes", Bytes(good.begin(), good.begin() + 7)},
      {"cut before the first scan", Bytes(good.begin(), good.begin() + FindMarker(good, kSos))},
      {"segment length past the end", segmentPastEnd},
      {"foreign bytes", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
      {"zero width", WithFrameSize(good, 0, 23)},
      {"no components", noComponents},
      {"12-bit samples", twelveBitBaseline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded decoded = RunDecoder(DecodeJpeg, c.stream);
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(decoded.outputsUntouched);
  }
}

// 65500 is the largest side JPEG allows; 32768 x 32768 x 4 wraps to 0 in 32 bits.
TEST(DecodeJpeg, RefusesPicturesBeyondTheBlockLimit) {
  const Bytes good = SmallJpeg();
  struct Case {
    std::uint16_t width, height;
  };
  for (const Case& c : {Case{65500, 65500}, Case{32768, 32768}, Case{16385, 16384}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Decoded decoded = RunDecoder(DecodeJpeg, WithFrameSize(good, c.width, c.height));
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(decoded.outputsUntouched);
  }
}

// A progressive stream keeps all its coefficients in memory: 16000 x 16000 fits the
// pixel block but would need 768 MB of library memory from a header of a few bytes.
TEST(DecodeJpeg, RefusesProgressiveHeadersBeyondTheLibraryMemoryLimit) {
  Bytes stream = WriteJpeg(MakeSmoothPicture(37, 23), {3, false, true, 90});
  const std::size_t sof = FindMarker(stream, kSof2);
  ASSERT_NE(sof, std::string::npos);
  stream[sof + 5] = stream[sof + 7] = 16000 >> 8;
  stream[sof + 6] = stream[sof + 8] = 16000 & 0xFF;
  Decoded decoded = RunDecoder(DecodeJpeg, stream);
  EXPECT_FALSE(decoded.ok);
  EXPECT_TRUE(decoded.outputsUntouched);
}

// The stream up to the end of its first scan header, then `scanBytes` of its scan.
Bytes CutAfterScanHeader(const Bytes& stream, std::size_t scanBytes) {
  const std::size_t sos = FindMarker(stream, kSos);
  const std::size_t scan = sos + 2 + ((std::size_t(stream[sos + 2]) << 8) | stream[sos + 3]);
  return Bytes(stream.begin(), stream.begin() + scan + scanBytes);
}

// The progressive stream with copies of its last scan header, holding no data,
// put before its end marker until it has `scans` scans.
Bytes WithEmptyScans(const Bytes& stream, int scans) {
  std::size_t last = stream.size() - 2;
  while (!(stream[last] == 0xFF && stream[last + 1] == kSos)) {
    --last;
  }
  const std::size_t headerBytes = 2 + ((std::size_t(stream[last + 2]) << 8) | stream[last + 3]);
  int have = 0;
  for (std::size_t i = 0; i + 1 < stream.size(); ++i) {
    have += stream[i] == 0xFF && stream[i + 1] == kSos;
  }
  Bytes out(stream.begin(), stream.end() - 2);
  for (; have < scans; ++have) {
    out.insert(out.end(), stream.begin() + last, stream.begin() + last + headerBytes);
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// A header claiming far more than its scan could code: refused before the
// picture's memory is asked for (before, these cost 1 GiB and 587 MB).
TEST(DecodeJpeg, HeadersBeyondWhatTheirBytesCodeAreRefusedWithoutTheMemory) {
  const Bytes baseline = SmallJpeg();
  Bytes progressive = WriteJpeg(MakeSmoothPicture(16, 16), {1, false, true, 90});
  const std::size_t sof = FindMarker(progressive, kSof2);
  ASSERT_NE(sof, std::string::npos);
  progressive[sof + 5] = progressive[sof + 7] = 16000 >> 8;
  progressive[sof + 6] = progressive[sof + 8] = 16000 & 0xFF;
  struct Case {
    const char* name;
    Bytes stream;
  };
  const Case cases[] = {
      {"16384 x 16384, no scan data",
       CutAfterScanHeader(WithFrameSize(baseline, 16384, 16384), 0)},
      {"4096 x 35840, two bytes of scan",
       CutAfterScanHeader(WithFrameSize(baseline, 4096, 35840), 2)},
      {"progressive 16000 x 16000, 1000 empty scans", WithEmptyScans(progressive, 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefusedWithoutTheMemory(DecodeJpeg, c.stream);
  }
}

// The bound: 2 bits for each 8 x 8 block, the least a Huffman stream spends on
// one. A 64 x 64 grey picture has 64 blocks, so its scan needs 16 bytes; with
// fewer it never was a picture, with that many it is one cut short.
TEST(DecodeJpeg, ScanBytesBoundTheDeclaredSize) {
  const Bytes grey = WriteJpeg(MakeSmoothPicture(64, 64), {1, false, false, 90});
  struct Case {
    std::size_t scanBytes;
    bool ok;
  };
  for (const Case& c : {Case{16, true}, Case{15, false}}) {
    SCOPED_TRACE(c.scanBytes);
    Decoded decoded = RunDecoder(DecodeJpeg, CutAfterScanHeader(grey, c.scanBytes));
    EXPECT_EQ(decoded.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(decoded.width, 64);
      EXPECT_EQ(decoded.height, 64);
    }
  }
}

// Each scan passes over every block whether it holds data or not, so a stream
// of empty scans costs time without bytes: 100 scans are read, 101 refused.
TEST(DecodeJpeg, ProgressiveStreamsStopAtTheScanLimit) {
  const Bytes progressive = WriteJpeg(MakeSmoothPicture(64, 64), {1, false, true, 90});
  struct Case {
    int scans;
    bool ok;
  };
  for (const Case& c : {Case{100, true}, Case{101, false}}) {
    SCOPED_TRACE(c.scans);
    Decoded decoded = RunDecoder(DecodeJpeg, WithEmptyScans(progressive, c.scans));
    EXPECT_EQ(decoded.ok, c.ok);
  }
}

// The decoder writes B, G, R, A rows directly; they must hold the same bytes as
// the library's plain RGB or grey rows, reordered and made opaque.
TEST(DecodeJpeg, MatchesTheLibrarysOwnRgbAndGreyOutput) {
  struct Case {
    const char* name;
    JpegOptions options;
  };
  const Case cases[] = {
      {"baseline colour", {3, false, false, 90}},
      {"progressive colour", {3, false, true, 75}},
      {"quality 100 colour", {3, false, false, 100}},
      {"greyscale", {1, false, false, 90}},
      {"progressive greyscale", {1, false, true, 90}},
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const Bytes stream = WriteJpeg(MakePattern(37, 23), c.options);
    int width = 0;
    int height = 0;
    const Bytes expected = ReferenceDecodeJpeg(stream, &width, &height);
    Decoded decoded = RunDecoder(DecodeJpeg, stream);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 37);
    EXPECT_EQ(decoded.height, 23);
    EXPECT_EQ(decoded.bitsPerPixel, 32);
    EXPECT_EQ(decoded.Pixels(), expected);
  };
  for (const Case& c : cases) check(c);
}

TEST(DecodeJpeg, GreyscaleGivesEqualColourBytesAndOpaqueAlpha) {
  Decoded decoded = RunDecoder(DecodeJpeg, WriteJpeg(MakePattern(9, 7), {1, false, false, 90}));
  ASSERT_TRUE(decoded.ok);
  const Bytes pixels = decoded.Pixels();
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    ASSERT_EQ(pixels[i], pixels[i + 1]) << "pixel " << i / 4;
    ASSERT_EQ(pixels[i], pixels[i + 2]) << "pixel " << i / 4;
    ASSERT_EQ(pixels[i + 3], 255) << "pixel " << i / 4;
  }
}

TEST(DecodeJpeg, RejectsFourComponentStreams) {
  for (const bool ycck : {false, true}) {
    SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
    Decoded decoded = RunDecoder(DecodeJpeg, WriteJpeg(MakePattern(16, 16), {4, ycck, false, 90}));
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(decoded.outputsUntouched);
  }
}

// A stream cut in its entropy-coded data still gives a whole picture; the rows
// before the cut are the ones a complete stream gives.
TEST(DecodeJpeg, CutStreamStillDecodesToFullSize) {
  const Rgba picture = MakeSmoothPicture(64, 64);
  const auto check = [&](const bool progressive) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const Bytes whole = WriteJpeg(picture, {3, false, progressive, 90});
    const std::size_t scan = FindMarker(whole, kSos);
    const Bytes cut(whole.begin(), whole.begin() + scan + (whole.size() - scan) * 2 / 3);
    Decoded full = RunDecoder(DecodeJpeg, whole);
    Decoded decoded = RunDecoder(DecodeJpeg, cut);
    ASSERT_TRUE(full.ok);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 64);
    EXPECT_EQ(decoded.height, 64);
    if (!progressive) {
      const std::size_t firstRows = 16 * 64 * 4;
      const Bytes top = decoded.Pixels();
      const Bytes fullTop = full.Pixels();
      EXPECT_TRUE(std::equal(top.begin(), top.begin() + firstRows, fullTop.begin()));
    }
  };
  for (const bool progressive : {false, true}) check(progressive);
}

TEST(EncodeJpeg, FullHdAtQuality100RoundTripsAsBaseline) {
  const Rgba picture = MakeSmoothPicture(1920, 1080);
  Bytes rgb;
  rgb.reserve(std::size_t(1920) * 1080 * 3);
  for (std::size_t i = 0; i < picture.samples.size(); i += 4) {
    rgb.insert(rgb.end(), picture.samples.begin() + i, picture.samples.begin() + i + 3);
  }
  std::uint8_t* block = nullptr;
  unsigned long blockSize = 0;
  ASSERT_TRUE(EncodeJpeg(rgb.data(), 1920, 1080, &block, &blockSize, 100));
  MallocBlock owner(block);
  const Bytes stream(block, block + blockSize);

  ASSERT_GE(stream.size(), 20u);
  EXPECT_EQ(stream[0], 0xFF);
  EXPECT_EQ(stream[1], 0xD8);
  EXPECT_EQ(std::string(stream.begin() + 6, stream.begin() + 11), std::string("JFIF\0", 5));
  EXPECT_NE(FindMarker(stream, kSof0), std::string::npos);
  EXPECT_EQ(FindMarker(stream, kSof2), std::string::npos);
  EXPECT_EQ(stream[stream.size() - 2], 0xFF);
  EXPECT_EQ(stream[stream.size() - 1], 0xD9);

  Decoded decoded = RunDecoder(DecodeJpeg, stream);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 1920);
  EXPECT_EQ(decoded.height, 1080);
  EXPECT_LE(MaxDifference(decoded.Pixels(), PremultipliedBgra(picture, true)), 4);
}

// The image object's own rows encode to the very stream its packed RGB copy
// gives, whatever sits in the fourth byte.
TEST(EncodeJpeg, BgrxRowsGiveTheSameStreamAsPackedRgb) {
  const Rgba picture = MakeSmoothPicture(97, 41);
  Bytes rgb, bgrx;
  for (std::size_t i = 0; i < picture.samples.size(); i += 4) {
    const std::uint8_t r = picture.samples[i], g = picture.samples[i + 1], b = picture.samples[i + 2];
    rgb.insert(rgb.end(), {r, g, b});
    bgrx.insert(bgrx.end(), {b, g, r, static_cast<std::uint8_t>(i * 7)});
  }
  const auto check = [&](int quality) {
    SCOPED_TRACE(::testing::Message() << "quality " << quality);
    std::uint8_t* a = nullptr;
    std::uint8_t* b = nullptr;
    unsigned long aSize = 0, bSize = 0;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 97, 41, &a, &aSize, quality));
    MallocBlock aOwner(a);
    ASSERT_TRUE(EncodeJpegBgrx(bgrx.data(), 97, 41, JpegEncoding{quality}, &b, &bSize));
    MallocBlock bOwner(b);
    EXPECT_EQ(Bytes(a, a + aSize), Bytes(b, b + bSize)) << "quality " << quality;
  };
  for (int quality : {50, 100}) check(quality);
  std::uint8_t* none = nullptr;
  unsigned long noneSize = 0;
  EXPECT_FALSE(EncodeJpegBgrx(bgrx.data(), 0, 41, JpegEncoding{100}, &none, &noneSize));
  EXPECT_EQ(none, nullptr);
}

// The quality reaches the quantisation tables: at 100 every step is 1, at 50 the
// luminance table is the standard one (DC step 16).
TEST(EncodeJpeg, QualitySetsTheQuantisationTables) {
  const Rgba picture = MakeSmoothPicture(16, 16);
  Bytes rgb;
  for (std::size_t i = 0; i < picture.samples.size(); i += 4) {
    rgb.insert(rgb.end(), picture.samples.begin() + i, picture.samples.begin() + i + 3);
  }
  struct Case {
    int quality;
    int dcStep;
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.quality);
    std::uint8_t* block = nullptr;
    unsigned long blockSize = 0;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 16, 16, &block, &blockSize, c.quality));
    MallocBlock owner(block);
    const Bytes stream(block, block + blockSize);
    const std::size_t dqt = FindMarker(stream, kDqt);
    ASSERT_NE(dqt, std::string::npos);
    EXPECT_EQ(stream[dqt + 4], 0) << "8-bit table 0";
    EXPECT_EQ(stream[dqt + 5], c.dcStep);
  };
  for (const Case& c : {Case{100, 1}, Case{50, 16}, Case{25, 32}}) check(c);
}

TEST(EncodeJpeg, RefusesBadArgumentsAndLeavesTheBlockNull) {
  const Bytes rgb(70000 * 3, 0x80);
  std::uint8_t* block = nullptr;
  unsigned long blockSize = 0;
  struct Case {
    const char* name;
    const std::uint8_t* rgb;
    int width, height;
    std::uint8_t** block;
    unsigned long* blockSize;
  };
  const Case cases[] = {
      {"width 0", rgb.data(), 0, 4, &block, &blockSize},
      {"height 0", rgb.data(), 4, 0, &block, &blockSize},
      {"negative width", rgb.data(), -4, 4, &block, &blockSize},
      {"null rgb", nullptr, 4, 4, &block, &blockSize},
      {"null block pointer", rgb.data(), 4, 4, nullptr, &blockSize},
      {"null size pointer", rgb.data(), 4, 4, &block, nullptr},
      // The library refuses sides past 65500 after the block has been started.
      {"wider than JPEG allows", rgb.data(), 70000, 1, &block, &blockSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(EncodeJpeg(c.rgb, c.width, c.height, c.block, c.blockSize, 100));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(blockSize, 0u);
  }
}

}  // namespace
}  // namespace marrowby::test
