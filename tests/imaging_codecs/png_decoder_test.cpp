#include "imaging/png_decoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "fixtures.h"

namespace marrowby::test {
namespace {

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

Rgba OnePixelRow(std::initializer_list<std::uint8_t> rgbaSamples) {
  Rgba picture;
  picture.samples = rgbaSamples;
  picture.width = static_cast<int>(picture.samples.size() / 4);
  picture.height = 1;
  return picture;
}

TEST(DecodePng, RefusesShortOrForeignInputAndLeavesOutputsAlone) {
  const std::uint8_t notPng[8] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  struct Case {
    const char* name;
    const std::uint8_t* data;
    std::size_t size;
  };
  const Case cases[] = {
      {"null", nullptr, 64},
      {"empty", kSignature, 0},
      {"five bytes", kSignature, 5},
      {"seven bytes", kSignature, 7},
      {"foreign signature", notPng, 8},
      {"signature alone", kSignature, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded decoded = RunDecoder(DecodePng, c.data, c.size);
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(decoded.outputsUntouched);
  }
}

TEST(DecodePng, DamagedStreamsFailWithoutLeaks) {
  const Bytes good = WritePng(MakePattern(16, 16), PNG_COLOR_TYPE_RGB_ALPHA);
  ASSERT_TRUE(RunDecoder(DecodePng, good).ok);

  Bytes badIdatCrc = good;
  badIdatCrc[good.size() - 12 - 8] ^= 0x40;  // a byte of the last IDAT's data
  Bytes zeroWidth = WritePngChunks(0, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA, {0x78, 0x9C});
  Bytes badDepth = WritePngChunks(4, 4, 4, PNG_COLOR_TYPE_RGB, {0x78, 0x9C});
  Bytes notZlib = WritePngChunks(4, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA, Bytes(40, 0xAB));
  struct Case {
    const char* name;
    Bytes stream;
  };
  const Case cases[] = {
      {"cut after the header chunk", Bytes(good.begin(), good.begin() + 33)},
      {"cut in the image data", Bytes(good.begin(), good.begin() + good.size() / 2)},
      {"cut before the end chunk", Bytes(good.begin(), good.end() - 12)},
      {"image data checksum", badIdatCrc},
      {"zero width", zeroWidth},
      {"bit depth 4 for RGB", badDepth},
      {"image data not deflate", notZlib},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded decoded = RunDecoder(DecodePng, c.stream);
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(decoded.outputsUntouched);
  }
}

// A hostile header must not reach the allocator: 65535 x 65535 x 4 is 16 GiB, and
// 32768 x 32768 x 4 wraps to 0 in 32-bit arithmetic. The image data holds a real
// first row, so a block sized wrongly would be written past its end.
TEST(DecodePng, RefusesPicturesBeyondTheBlockLimit) {
  struct Case {
    std::uint32_t width, height;
  };
  for (const Case& c : {Case{65535, 65535}, Case{32768, 32768}, Case{16385, 16384}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Bytes firstRow(1 + std::size_t{c.width} * 4, 0);
    const Bytes stream = WritePngChunks(c.width, c.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                                        ZlibStoredPrefix(firstRow));
    Decoded decoded = RunDecoder(DecodePng, stream);
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(decoded.outputsUntouched);
  }
}

// Raw RGBA rows (filter byte 0, then samples) of a picture whose bytes all differ.
Bytes RawRgbaRows(int width, int height) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int i = 0; i < width * 4; ++i) {
      raw.push_back(static_cast<std::uint8_t>(y * 61 + i * 7 + 1));
    }
  }
  return raw;
}

// libpng only warns about damage it finds once the last row is read (it calls
// these benign): an Adler-32 that arrives after the rows, image data left over.
TEST(DecodePng, DamageFoundAfterTheLastRowStillFails) {
  const Bytes zlib = ZlibStored(RawRgbaRows(4, 4));
  Bytes flipped = zlib;
  flipped[10] ^= 0x10;  // a sample inside the stored block: only the Adler-32 shows it
  const auto checksumApart = [](const Bytes& stream) {
    return std::vector<PngChunk>{{"IDAT", Bytes(stream.begin(), stream.end() - 4)},
                                 {"IDAT", Bytes(stream.end() - 4, stream.end())},
                                 {"IEND", {}}};
  };
  struct Case {
    const char* name;
    Bytes stream;
    bool ok;
  };
  const Case cases[] = {
      {"intact, Adler-32 in an IDAT of its own",
       WritePngWithChunks(4, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA, checksumApart(zlib)), true},
      {"a sample flipped, Adler-32 in an IDAT of its own",
       WritePngWithChunks(4, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA, checksumApart(flipped)), false},
      {"height lowered, CRC fixed", WritePngChunks(4, 3, 8, PNG_COLOR_TYPE_RGB_ALPHA, zlib),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded decoded = RunDecoder(DecodePng, c.stream);
    EXPECT_EQ(decoded.ok, c.ok);
    EXPECT_EQ(decoded.outputsUntouched, !c.ok);
  }
}

// A chunk that claims about 1 GiB in a file of fifty bytes: refused without
// asking for any of it.
TEST(DecodePng, ChunksClaimingAGigabyteAreRefusedWithoutTheMemory) {
  for (const char* type :
       {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "iCCP", "eXIf", "prVt"}) {
    SCOPED_TRACE(type);
    const Bytes stream = WritePngWithChunks(1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                                            {{type, {'k', 'e', 'y', 0, 'v'}, 0x3FFFFFF0u}});
    ExpectRefusedWithoutTheMemory(DecodePng, stream);
  }
}

struct Outcome {
  bool ok = false;
  std::string refusal;
  Bytes pixels;
};

Outcome DecodeSayingWhy(const Bytes& stream) {
  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0, bitsPerPixel = 0;
  Outcome outcome;
  outcome.ok = DecodePng(stream.data(), static_cast<std::uint32_t>(stream.size()), &pixels,
                         &width, &height, &bitsPerPixel, &outcome.refusal);
  const MallocBlock owner(pixels, outcome.ok ? std::size_t(width) * height * 4 : 0);
  if (outcome.ok) {
    outcome.pixels.assign(pixels, pixels + std::size_t(width) * height * 4);
  }
  return outcome;
}

// What is only untidy is read as the reference decoders read it: bytes after
// the end of the zlib stream (an encoder bug seen in the wild), an end chunk
// with a length, a chunk past libpng's own 8,000,000-byte limit that is
// skipped anyway (an XMP packet, an editor's private data), never allocated.
// Damage is refused and says what it is.
TEST(DecodePng, ReadsUntidyStreamsAndRefusesDamage) {
  const Bytes zlib = ZlibStored(RawRgbaRows(3, 2));
  const Outcome plain =
      DecodeSayingWhy(WritePngChunks(3, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, zlib));
  ASSERT_TRUE(plain.ok);
  Bytes zlibThenAByte = zlib;
  zlibThenAByte.push_back(0);
  Bytes badAdler = zlib;
  badAdler.back() ^= 1;
  Bytes xmp(8'000'001, ' ');  // keyword, then a packet of spaces
  const char xmpKey[] = "XML:com.adobe.xmp";
  std::copy(xmpKey, xmpKey + sizeof xmpKey, xmp.begin());
  const Bytes privateData(8'000'001, 7);
  const PngChunk end{"IEND", {}};
  struct Case {
    const char* name;
    std::vector<PngChunk> chunks;
    const char* says;  // null: read, with the plain stream's pixels
  };
  const Case cases[] = {
      {"a byte after the zlib stream", {{"IDAT", zlibThenAByte}, end}, nullptr},
      {"an end chunk with a length", {{"IDAT", zlib}, {"IEND", {'x', 'y', 'z'}}}, nullptr},
      {"an 8 MB XMP packet", {{"iTXt", xmp}, {"IDAT", zlib}, end}, nullptr},
      {"8 MB of private data after the image", {{"IDAT", zlib}, {"prVt", privateData}, end},
       nullptr},
      {"Adler-32", {{"IDAT", badAdler}, end}, "incorrect data check"},
      {"image data CRC", {{"IDAT", zlib, std::nullopt, true}, end}, "CRC error"},
      {"end chunk CRC", {{"IDAT", zlib}, {"IEND", {}, std::nullopt, true}}, "CRC error"},
      {"no image data", {end}, "out of place"},
      {"image data cut short", {{"IDAT", Bytes(zlib.begin(), zlib.begin() + 20)}, end},
       "Not enough image data"},
      {"a palette of 300 entries", {{"PLTE", Bytes(900, 0)}, {"IDAT", zlib}, end},
       "longer than its format allows"},
      {"transparency claiming 2 GiB",
       {{"tRNS", {0, 0, 0, 0, 0, 0}, 0x7FFFFFFFu}, {"IDAT", zlib}, end},
       "longer than its format allows"},
      {"an unknown critical chunk", {{"CRIT", {1}}, {"IDAT", zlib}, end},
       "unhandled critical chunk"},
      {"transparency in a picture with alpha", {{"tRNS", {0, 1, 0, 2, 0, 3}}, {"IDAT", zlib}, end},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = WritePngWithChunks(3, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, c.chunks);
    AllocationProbe probe;
    const Outcome outcome = DecodeSayingWhy(stream);
    if (AllocationProbe::Available()) {
      EXPECT_LT(probe.LargestRequest(), std::size_t{1} << 20);
    }
    EXPECT_EQ(outcome.ok, c.says == nullptr) << outcome.refusal;
    if (c.says == nullptr) {
      EXPECT_EQ(outcome.pixels, plain.pixels);
    } else {
      EXPECT_NE(outcome.refusal.find(c.says), std::string::npos) << outcome.refusal;
    }
  }
}

// Deflate's fixed codes written out by hand: `repeats` copies of 258 bytes at
// distance 1 (13 bits each, 1 bit to 20 bytes), in a final block. Put after
// the rows' stored blocks, it repeats their last byte: a bomb.
Bytes FixedBlockOfRepeats(int repeats) {
  Bytes out;
  std::uint32_t bits = 0;
  int count = 0;
  const auto put = [&](std::uint32_t value, int length) {  // least significant bit first
    for (int i = 0; i < length; ++i) {
      bits |= ((value >> i) & 1u) << count;
      if (++count == 8) {
        out.push_back(static_cast<std::uint8_t>(bits));
        bits = 0;
        count = 0;
      }
    }
  };
  const auto putCode = [&](std::uint32_t code, int length) {  // Huffman codes: first bit first
    for (int i = length - 1; i >= 0; --i) put((code >> i) & 1u, 1);
  };
  put(1, 1);  // final
  put(1, 2);  // fixed codes
  for (int i = 0; i < repeats; ++i) {
    putCode(0xC5, 8);  // length code 285: 258 bytes
    putCode(0, 5);     // distance code 0: 1 byte back
  }
  putCode(0, 7);  // end of block
  if (count > 0) out.push_back(static_cast<std::uint8_t>(bits));
  return out;
}

// Image data that goes on past the last row is refused where it goes on:
// each tail ends in a wrong Adler-32 (or no end at all) that only a decoder
// reading to the end would meet, and the refusal says it never got there.
TEST(DecodePng, ImageDataPastTheLastRowIsRefusedWhereItGoesOn) {
  const Bytes rows = RawRgbaRows(3, 2);
  const auto withTail = [](const Bytes& rows, const Bytes& tail) {
    Bytes zlib = ZlibStoredPrefix(rows);
    zlib.insert(zlib.end(), tail.begin(), tail.end());
    zlib.insert(zlib.end(), {0, 0, 0, 0});  // an Adler-32 that does not match
    return zlib;
  };
  const Bytes repeats = FixedBlockOfRepeats(65536);  // 16 MiB from 104 KiB
  const Bytes bomb = withTail(rows, repeats);
  // Interlaced, 3 x 2 is sent in passes 1, 4 and 6 (one pixel each) and 7
  // (a row of three): 28 bytes, all 0 here (filter 0, black).
  const Bytes interlacedBomb = withTail(Bytes(28, 0), repeats);
  Bytes storedTail = ZlibStoredPrefix(Bytes(64 * 1024, 9));
  storedTail.erase(storedTail.begin(), storedTail.begin() + 2);  // its zlib header
  const Bytes stored = withTail(rows, storedTail);
  const Bytes unended = ZlibStoredPrefix(Bytes(rows.size() + 8192, 0));
  const PngChunk end{"IEND", {}};
  struct Case {
    const char* name;
    std::vector<PngChunk> chunks;
    bool interlaced;
  };
  const Case cases[] = {
      {"a deflate bomb after the rows", {{"IDAT", bomb}, end}, false},
      {"the bomb, interlaced", {{"IDAT", interlacedBomb}, end}, true},
      {"the bomb in IDATs of 1000 bytes", {}, false},
      {"64 KiB stored after the rows", {{"IDAT", stored}, end}, false},
      {"a stream that never ends", {{"IDAT", unended}, end}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PngChunk> chunks = c.chunks;
    if (chunks.empty()) {
      for (std::size_t at = 0; at < bomb.size(); at += 1000) {
        chunks.push_back({"IDAT", Bytes(bomb.begin() + at,
                                        bomb.begin() + std::min(bomb.size(), at + 1000))});
      }
      chunks.push_back(end);
    }
    const Bytes stream =
        WritePngWithChunks(3, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, chunks, c.interlaced);
    const Outcome outcome = DecodeSayingWhy(stream);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.refusal.find("past the last row"), std::string::npos) << outcome.refusal;
  }
}

// Chunks the decoder has no use for, even broken ones, never refuse a good picture.
TEST(DecodePng, UnusedChunksNeverRefuseAGoodPicture) {
  const Bytes idat = ZlibStored(RawRgbaRows(3, 2));
  const Decoded plain =
      RunDecoder(DecodePng, WritePngChunks(3, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, idat));
  ASSERT_TRUE(plain.ok);
  const Bytes notDeflate = {'k', 'e', 'y', 0, 0, 0xAB, 0xCD, 0xEF};
  const std::vector<PngChunk> chunks = {
      {"gAMA", {0, 0, 0, 0}},  // gamma 0
      {"sRGB", {0, 1}},        // one byte too many
      {"iCCP", notDeflate},    // a profile that does not inflate
      {"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}},
      {"zTXt", notDeflate},
      {"pHYs", {1, 2, 3}, std::nullopt, true},  // short, bad CRC
      {"prVt", Bytes(300, 7)},                  // private, unknown
      {"IDAT", idat},
      {"tIME", {0xFF}},  // after the image data, malformed
      {"IEND", {}},
  };
  Decoded decoded =
      RunDecoder(DecodePng, WritePngWithChunks(3, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, chunks));
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.Pixels(), plain.Pixels());
}

// Deflate holds at most 1032 bytes per byte, so a 4096 x 4096 RGBA header
// (64 MiB of samples) needs at least 65 KB of file: with less it is refused
// before its block is asked for.
TEST(DecodePng, HeadersBeyondWhatTheFileCanHoldAreRefusedWithoutTheMemory) {
  const Bytes firstRow(1 + 4096 * 4, 0);
  const Bytes stream = WritePngChunks(4096, 4096, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                                      ZlibStoredPrefix(firstRow));
  ExpectRefusedWithoutTheMemory(DecodePng, stream);
}

TEST(DecodePng, RejectsPaletteAndGreyPictures) {
  const Rgba picture = MakePattern(5, 4);
  struct Case {
    const char* name;
    int colourType;
    int bitDepth;
  };
  const Case cases[] = {
      {"palette", PNG_COLOR_TYPE_PALETTE, 8},
      {"grey", PNG_COLOR_TYPE_GRAY, 8},
      {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16},
      {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded decoded = RunDecoder(DecodePng, WritePng(picture, c.colourType, c.bitDepth));
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(decoded.outputsUntouched);
  }
}

TEST(DecodePng, PremultipliesAndReordersSinglePixels) {
  struct Case {
    const char* name;
    int colourType;
    Rgba picture;
    Bytes expected;
  };
  const Case cases[] = {
      {"half-transparent RGBA", PNG_COLOR_TYPE_RGB_ALPHA, OnePixelRow({50, 100, 200, 128}),
       {100, 50, 25, 128}},
      {"transparent RGBA loses its colour", PNG_COLOR_TYPE_RGB_ALPHA,
       OnePixelRow({9, 99, 199, 0}), {0, 0, 0, 0}},
      {"opaque RGBA keeps its colour", PNG_COLOR_TYPE_RGB_ALPHA, OnePixelRow({1, 2, 3, 255}),
       {3, 2, 1, 255}},
      {"RGB is opaque", PNG_COLOR_TYPE_RGB, OnePixelRow({1, 2, 3, 0}), {3, 2, 1, 255}},
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    Decoded decoded = RunDecoder(DecodePng, WritePng(c.picture, c.colourType));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 1);
    EXPECT_EQ(decoded.height, 1);
    EXPECT_EQ(decoded.bitsPerPixel, 32);
    EXPECT_EQ(decoded.Pixels(), c.expected);
  };
  for (const Case& c : cases) check(c);
}

// 16-bit samples and Adam7 interlacing change the stream, never the pixels.
// Odd sizes leave some interlace passes short or empty.
TEST(DecodePng, DepthAndInterlacingGiveTheSamePixels) {
  const Rgba picture = MakePattern(13, 11);
  struct Case {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
  };
  const Case cases[] = {
      {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
      {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
      {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
      {"RGBA 16 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true},
      {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false},
      {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false},
      {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true},
      {"RGB 16 interlaced", PNG_COLOR_TYPE_RGB, 16, true},
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const Bytes stream = WritePng(picture, c.colourType, c.bitDepth, c.interlaced);
    Decoded decoded = RunDecoder(DecodePng, stream);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 13);
    EXPECT_EQ(decoded.height, 11);
    EXPECT_EQ(decoded.Pixels(),
              PremultipliedBgra(picture, c.colourType == PNG_COLOR_TYPE_RGB));
  };
  for (const Case& c : cases) check(c);
}

// RGB with a transparency chunk: the marked colour becomes fully transparent
// (premultiplied to zero), every other pixel stays opaque.
TEST(DecodePng, RgbTransparencyChunkBecomesAlpha) {
  Rgba picture = MakePattern(6, 5);
  const std::uint8_t marked[3] = {10, 20, 30};
  Rgba expectedPicture = picture;
  for (std::size_t i = 0; i < picture.samples.size(); i += 4) {
    const bool transparent = (i / 4) % 4 == 1;
    if (transparent) {
      std::copy(marked, marked + 3, &picture.samples[i]);
    }
    expectedPicture.samples[i + 3] = transparent ? 0 : 255;
  }
  const Bytes expected = PremultipliedBgra(expectedPicture, false);
  struct Case {
    const char* name;
    int bitDepth;
    bool interlaced;
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const Bytes stream =
        WritePng(picture, PNG_COLOR_TYPE_RGB, c.bitDepth, c.interlaced, 0x0A141E);
    Decoded decoded = RunDecoder(DecodePng, stream);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.Pixels(), expected);
  };
  for (const Case& c : {Case{"8-bit", 8, false}, Case{"16-bit", 16, false},
                        Case{"8-bit interlaced", 8, true}}) {
    check(c);
  }
}

}  // namespace
}  // namespace marrowby::test
