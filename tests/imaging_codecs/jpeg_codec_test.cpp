#include "imaging/jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "fixtures.h"

namespace marrowby::test {
namespace {

constexpr std::uint8_t kSof0 = 0xC0;
constexpr std::uint8_t kSof2 = 0xC2;
constexpr std::uint8_t kSof9 = 0xC9;  // sequential, arithmetic coding
constexpr std::uint8_t kDqt = 0xDB;
constexpr std::uint8_t kSos = 0xDA;

Bytes SmallJpeg(const JpegOptions& options = {}) {
  return WriteJpeg(MakeSmoothPicture(37, 23), options);
}

// The stream with its frame header (of type `frame`) claiming another size.
Bytes WithFrameSize(Bytes stream, std::uint16_t width, std::uint16_t height,
                    std::uint8_t frame = kSof0) {
  const std::size_t sof = FindMarker(stream, frame);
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
// pixel block but would need 768 MB of library memory from a header of a few
// bytes, far past the default memory budget.
TEST(DecodeJpeg, RefusesProgressiveHeadersBeyondTheMemoryBudget) {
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
  JpegOptions arithmetic{1, false, false, 90};
  arithmetic.arithmetic = true;
  const Bytes tinyArithmetic = WriteJpeg(MakeFlatPicture(16, 16, 0), arithmetic);
  const Case cases[] = {
      // No byte floor for arithmetic coding: the default budget (120 MiB) holds.
      {"arithmetic 6000 x 6000 (137 MiB of pixels)",
       WithFrameSize(tinyArithmetic, 6000, 6000, kSof9)},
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

// The bound is what the coding process spends at least on each 8 x 8 block:
// sequential Huffman 2 bits (a DC code and an end-of-block code), progressive
// Huffman 1 bit in its first (DC) scan, arithmetic coding nothing. A 64 x 64
// grey picture has 64 blocks, so a sequential Huffman scan needs 16 bytes and
// a progressive DC scan 8; with fewer it never was a picture, with that many
// it is one cut short.
TEST(DecodeJpeg, ScanBytesBoundTheDeclaredSize) {
  const Rgba picture = MakeSmoothPicture(64, 64);
  const Bytes sequential = WriteJpeg(picture, {1, false, false, 90});
  const Bytes progressive = WriteJpeg(picture, {1, false, true, 90});
  JpegOptions arithmetic{1, false, true, 90};
  arithmetic.arithmetic = true;
  const Bytes arithmeticStream = WriteJpeg(picture, arithmetic);
  struct Case {
    const char* name;
    const Bytes& stream;
    std::size_t scanBytes;
    bool ok;
  };
  const Case cases[] = {
      {"sequential Huffman", sequential, 16, true},
      {"sequential Huffman", sequential, 15, false},
      {"progressive Huffman", progressive, 8, true},
      {"progressive Huffman", progressive, 7, false},
      {"arithmetic", arithmeticStream, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ", " << c.scanBytes << " bytes");
    Decoded decoded = RunDecoder(DecodeJpeg, CutAfterScanHeader(c.stream, c.scanBytes));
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

// Valid pictures whose coding spends less than 2 bits a block, refused by an
// earlier byte bound: flat pictures written progressively (the web optimisers'
// order: DC, then spectral bands without successive approximation, at 7 to 8
// blocks a byte), spectral bands alone, arithmetic coding (hundreds of blocks a
// byte), and components in scans of their own. Each must give the library's
// own pixels.
TEST(DecodeJpeg, ReadsEveryCodingProcessWithTheLibrarysPixels) {
  const std::vector<JpegScan> webOrder = {{{0, 1, 2}, 0, 0}, {{0}, 1, 2}, {{0}, 3, 8},
                                          {{0}, 9, 63},      {{1}, 1, 63}, {{2}, 1, 63}};
  const std::vector<JpegScan> bandsOnly = {{{0}, 0, 0}, {{0}, 1, 5}, {{0}, 6, 63}};
  const std::vector<JpegScan> componentsApart = {{{0}}, {{1}}, {{2}}};
  const Rgba white = MakeFlatPicture(800, 600, 0xFFFFFF);
  const Rgba pattern = MakePattern(37, 23);
  const auto options = [](int components, bool arithmetic, bool progressive,
                          std::vector<JpegScan> scans = {}) {
    JpegOptions o{components, false, progressive, 90};
    o.arithmetic = arithmetic;
    o.optimizeHuffman = !arithmetic;
    o.scans = std::move(scans);
    return o;
  };
  struct Case {
    const char* name;
    const Rgba& picture;
    JpegOptions options;
  };
  const Case cases[] = {
      {"flat colour, web optimisers' order", white, options(3, false, false, webOrder)},
      {"flat grey, spectral bands only", white, options(1, false, false, bandsOnly)},
      {"flat colour, the library's progression", white, options(3, false, true)},
      {"flat colour, arithmetic", white, options(3, true, false)},
      {"flat grey, arithmetic progressive", white, options(1, true, true)},
      {"colour, arithmetic", pattern, options(3, true, false)},
      {"colour, arithmetic progressive", pattern, options(3, true, true)},
      {"colour, components in scans of their own", pattern,
       options(3, false, false, componentsApart)},
  };
  const auto check = [](const Case& c) {
    SCOPED_TRACE(c.name);
    const Bytes stream = WriteJpeg(c.picture, c.options);
    int width = 0;
    int height = 0;
    const Bytes expected = ReferenceDecodeJpeg(stream, &width, &height);
    Decoded decoded = RunDecoder(DecodeJpeg, stream);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, c.picture.width);
    EXPECT_EQ(decoded.height, c.picture.height);
    EXPECT_EQ(decoded.Pixels(), expected);
  };
  for (const Case& c : cases) check(c);
}

struct Outcome {
  bool ok = false;
  std::string refusal;
};

Outcome DecodeWithLimits(const Bytes& stream, JpegDecodeLimits limits = {}) {
  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0, bitsPerPixel = 0;
  Outcome outcome;
  outcome.ok = DecodeJpeg(stream.data(), static_cast<std::uint32_t>(stream.size()), &pixels,
                          &width, &height, &bitsPerPixel, limits, &outcome.refusal);
  std::free(pixels);
  return outcome;
}

// The budget holds the output (4 bytes a pixel) and, for a stream of several
// scans, every coefficient (128 bytes a block). A flat 2048 x 2048 grey
// picture: 16 MiB of pixels, and 8 MiB of coefficients when progressive. One
// byte short, the header is refused before any of it is asked for.
TEST(DecodeJpeg, MemoryBudgetCountsPixelsAndCoefficients) {
  const Rgba flat = MakeFlatPicture(2048, 2048, 0x808080);
  const Bytes sequential = WriteJpeg(flat, {1, false, false, 90});
  const Bytes progressive = WriteJpeg(flat, {1, false, true, 90});
  constexpr std::uint64_t kMiB = 1 << 20;
  struct Case {
    const char* name;
    const Bytes& stream;
    std::uint64_t budget;
    bool ok;
  };
  const Case cases[] = {
      {"sequential, pixels only", sequential, 16 * kMiB, true},
      {"sequential, a byte short", sequential, 16 * kMiB - 1, false},
      {"progressive, pixels and coefficients", progressive, 24 * kMiB, true},
      {"progressive, a byte short", progressive, 24 * kMiB - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AllocationProbe probe;
    const Outcome outcome = DecodeWithLimits(c.stream, {c.budget});
    EXPECT_EQ(outcome.ok, c.ok) << outcome.refusal;
    if (!c.ok) {
      EXPECT_NE(outcome.refusal.find("memory budget"), std::string::npos) << outcome.refusal;
      if (AllocationProbe::Available()) {
        EXPECT_LT(probe.LargestRequest(), std::size_t{1} << 20);
      }
    }
  }
}

// Each scan passes over every block of its components, with data or without;
// the scans may pass over 12 times as many blocks as the largest grey picture
// the budget holds (384 bytes a block). A 64 KiB budget allows 2048 passes,
// 32 scans of the 64 blocks of a 64 x 64 grey picture.
TEST(DecodeJpeg, ScansPassOverAtMostTwelveBudgetsOfBlocks) {
  const Bytes progressive = WriteJpeg(MakeSmoothPicture(64, 64), {1, false, true, 90});
  struct Case {
    int scans;
    bool ok;
  };
  for (const Case& c : {Case{32, true}, Case{33, false}}) {
    SCOPED_TRACE(c.scans);
    const Outcome outcome = DecodeWithLimits(WithEmptyScans(progressive, c.scans), {64 << 10});
    EXPECT_EQ(outcome.ok, c.ok) << outcome.refusal;
  }
}

// What a refusal says, so that the fuzz and bench tools can print it.
TEST(DecodeJpeg, RefusalsSayWhy) {
  const Bytes baseline = SmallJpeg();
  Bytes noComponents = baseline;
  noComponents[FindMarker(baseline, kSof0) + 9] = 0;
  const Bytes progressive = WriteJpeg(MakeSmoothPicture(64, 64), {1, false, true, 90});
  struct Case {
    const char* name;
    Bytes stream;
    JpegDecodeLimits limits;
    const char* says;
  };
  const Case cases[] = {
      {"short", Bytes(baseline.begin(), baseline.begin() + 5), {}, "too short"},
      {"damaged header", noComponents, {}, "damaged header"},
      {"CMYK", WriteJpeg(MakePattern(16, 16), {4, false, false, 90}), {}, "CMYK"},
      {"sequential scan too short", CutAfterScanHeader(WithFrameSize(baseline, 1024, 1024), 2),
       {}, "2 bits a block"},
      {"progressive DC scan too short", CutAfterScanHeader(progressive, 7), {}, "1 bit a block"},
      {"over the budget", baseline, {1000}, "memory budget"},
      {"too many scans", WithEmptyScans(progressive, 101), {}, "more than 100 scans"},
      {"too many passes", WithEmptyScans(progressive, 33), {64 << 10}, "12 times"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = DecodeWithLimits(c.stream, c.limits);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.refusal.find(c.says), std::string::npos) << outcome.refusal;
  }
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
  const MallocBlock owner(block, blockSize);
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
    unsigned long aSize = 0;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 97, 41, &a, &aSize, quality));
    const MallocBlock aOwner(a, aSize);
    MallocBlock b;
    ASSERT_TRUE(EncodeJpegBgrx(bgrx.data(), 97, 41, JpegEncoding{quality}, b));
    EXPECT_EQ(Bytes(a, a + aSize), Bytes(b.get(), b.get() + b.size())) << "quality " << quality;
  };
  for (int quality : {50, 100}) check(quality);
  MallocBlock none;
  EXPECT_FALSE(EncodeJpegBgrx(bgrx.data(), 0, 41, JpegEncoding{100}, none));
  EXPECT_TRUE(none.empty());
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
    const MallocBlock owner(block, blockSize);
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
