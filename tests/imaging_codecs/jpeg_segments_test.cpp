/*
 * Tests the parser that splits a baseline JPEG with restart markers into a grid of coded segments,
 * the decoder for pieces assembled from those segments, and stored segment layouts that stand in
 * for a fresh scan. Each picture is a pattern turned into BGRX and encoded with a chosen quality,
 * chroma sampling and restart interval, then parsed into a JpegSegmentedScan. The scan's grid and
 * byte ranges are checked against the stream's own markers. Damage cases are edited copies of one
 * good stream or layout, and every one of them must be refused. Pieces cut from one segment row
 * must decode to the same pixels as that region of the whole picture.
 */
#include "imaging/jpeg_segments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fixtures.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_segment_layout.h"
#include "tests/support/edited_copies.h"

namespace marrowby::test {
namespace {

// Swaps bytes 0 and 2 of every 4-byte pixel to turn RGBA into BGRX. The fourth byte is never
// copied. The sample count is taken to be a multiple of 4.
Bytes Bgrx(const Rgba& picture) {
  Bytes out(picture.samples.size());
  for (std::size_t i = 0; i < out.size(); i += 4) {
    out[i] = picture.samples[i + 2];
    out[i + 1] = picture.samples[i + 1];
    out[i + 2] = picture.samples[i];
  }
  return out;
}

// A failed encode is recorded but does not stop the test. The bytes returned are a copy of the
// encoder's block.
Bytes Encode(const Rgba& picture, const JpegEncoding& encoding) {
  const Bytes bgrx = Bgrx(picture);
  MallocBlock stream;
  EXPECT_TRUE(EncodeJpegBgrx(bgrx.data(), picture.width, picture.height, encoding, stream));
  return Bytes(stream.get(), stream.get() + stream.size());
}

// A busy picture: its coded bytes hold many stuffed 0xFF 0x00 pairs.
Bytes Segmented(int width, int height, JpegChroma chroma, int interval, int quality = 100) {
  // An interval of 0 asks for no restart markers. Quality 100 makes every quantiser 1, as the
  // coding test checks.
  return Encode(MakePattern(width, height), JpegEncoding{quality, chroma, interval});
}

// The scan is thrown away, so this only reports whether parsing succeeded.
bool Parses(const Bytes& stream) {
  JpegSegmentedScan scan;
  return ParseJpegSegments(stream.data(), stream.size(), scan);
}

// Returns the offset of the first match, or stream.size() when the bytes are absent.
std::size_t Find(const Bytes& stream, std::initializer_list<std::uint8_t> bytes) {
  return static_cast<std::size_t>(
      std::search(stream.begin(), stream.end(), bytes.begin(), bytes.end()) - stream.begin());
}

// Each case gives the segment grid expected from the picture size, the MCU size and the interval.
// For example, 128 px at 8 px MCUs is 16 MCUs a row, so an interval of 4 gives 4 columns of 32 px,
// and 24 px of height gives 3 rows.
TEST(JpegSegments, RestartIntervalsTileThePictureInSegments) {
  struct Case {
    int width;
    int height;
    JpegChroma chroma;
    int interval;
    int mcu;  // pixels square
    int columns;
    int rows;
  };
  // 130 px needs 17 MCUs, the last one partial, so an interval of 17 is one row. Halved chroma
  // uses 16 px MCUs: 64 px is 4 MCUs a row, so an interval of 8 spans two MCU rows, and 40 px (3
  // MCU rows) gives 2 segment rows.
  const Case cases[] = {
      {128, 24, JpegChroma::Full, 4, 8, 4, 3},     // 16 MCUs a row, 4 segments of 32 px
      {130, 24, JpegChroma::Full, 17, 8, 1, 3},    // a partial MCU ends each row
      {128, 20, JpegChroma::Full, 16, 8, 1, 3},    // one MCU row each, the last one cut
      {64, 40, JpegChroma::Halved, 8, 16, 1, 2},   // two MCU rows each, the last one cut short
      {64, 48, JpegChroma::Halved, 2, 16, 2, 3},
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " interval " +
                 std::to_string(c.interval));
    const Bytes stream = Segmented(c.width, c.height, c.chroma, c.interval);
    JpegSegmentedScan scan;
    ASSERT_TRUE(ParseJpegSegments(stream.data(), stream.size(), scan));
    EXPECT_EQ(scan.width, c.width);
    EXPECT_EQ(scan.height, c.height);
    EXPECT_EQ(scan.mcuWidth, c.mcu);
    EXPECT_EQ(scan.mcuHeight, c.mcu);
    EXPECT_EQ(scan.restartInterval, c.interval);
    EXPECT_EQ(scan.segmentColumns, c.columns);
    EXPECT_EQ(scan.segmentRows, c.rows);
    ASSERT_EQ(scan.SegmentCount(), std::size_t(c.columns) * c.rows);
    // The right and bottom edges of the last column and row are clipped to the picture, not
    // rounded up to whole MCUs.
    EXPECT_EQ(scan.SegmentRight(c.columns - 1), c.width);
    EXPECT_EQ(scan.SegmentBottom(c.rows - 1), c.height);
    // The segments are the coded bytes between SOS, the markers and EOI.
    EXPECT_EQ(scan.Segment(0).offset, scan.headerSize);
    for (std::size_t k = 1; k < scan.SegmentCount(); ++k) {
      const std::size_t marker = scan.Segment(k - 1).offset + scan.Segment(k - 1).size;
      EXPECT_EQ(stream[marker], 0xFF);
      // Restart markers cycle through RST0 to RST7, so the marker after segment k-1 is 0xD0 +
      // (k-1) % 8.
      EXPECT_EQ(stream[marker + 1], 0xD0 + (k - 1) % 8) << k;
      EXPECT_EQ(scan.Segment(k).offset, marker + 2);
    }
    // The last segment stops at the 2-byte EOI marker that closes the stream.
    EXPECT_EQ(scan.Segment(scan.SegmentCount() - 1).offset + scan.Segment(scan.SegmentCount() - 1).size + 2, stream.size());
    // frameSizeOffset points at the big-endian height and then the width in the frame header, so
    // bytes +1 and +3 are their low bytes.
    EXPECT_EQ(stream[scan.frameSizeOffset + 1], c.height & 0xFF);
    EXPECT_EQ(stream[scan.frameSizeOffset + 3], c.width & 0xFF);
  };
  for (const Case& c : cases) check(c);
}

TEST(JpegSegments, StreamsNotCutIntoRectanglesAreRefused) {
  EXPECT_FALSE(Parses(Segmented(128, 24, JpegChroma::Full, 0)));   // no restart markers
  // 104 px is 13 MCUs a row. An interval of 3 does not divide 13, so a segment would run from one
  // row into the next. An interval of 20 is longer than a row but is not a whole number of rows.
  EXPECT_FALSE(Parses(Segmented(104, 24, JpegChroma::Full, 3)));   // 13 MCUs a row: would wrap
  EXPECT_FALSE(Parses(Segmented(104, 24, JpegChroma::Full, 20)));  // more than a row, not whole rows
  Rgba picture = MakePattern(40, 24);
  JpegOptions progressive;
  progressive.progressive = true;
  EXPECT_FALSE(Parses(WriteJpeg(picture, progressive)));
  EXPECT_FALSE(Parses({}));
}

TEST(JpegSegments, DamagedStreamsAreRefused) {
  const Bytes good = Segmented(128, 32, JpegChroma::Full, 4);
  ASSERT_TRUE(Parses(good));
  JpegSegmentedScan scan;
  ASSERT_TRUE(ParseJpegSegments(good.data(), good.size(), scan));
  // This is the offset of the RST0 marker that ends segment 0.
  const std::size_t firstMarker = scan.Segment(0).offset + scan.Segment(0).size;
  const std::size_t sof = Find(good, {0xFF, 0xC0});
  const std::size_t dht = Find(good, {0xFF, 0xC4});

  // Each edit below is applied to its own copy of the good stream.
  test::EditedCopies cases(good);
  const auto edited = [&](const char* name, auto edit) { cases.Add(name, edit); };
  edited("cut inside a segment", [&](Bytes& b) { b.resize(scan.Segment(5).offset + 3); });
  edited("cut before EOI", [&](Bytes& b) { b.resize(b.size() - 2); });
  edited("a restart marker missing", [&](Bytes& b) {
    b.erase(b.begin() + static_cast<long>(firstMarker), b.begin() + static_cast<long>(firstMarker) + 2);
  });
  edited("restart markers out of turn", [&](Bytes& b) { b[firstMarker + 1] = 0xD1; });
  edited("a fill byte before a marker",
         [&](Bytes& b) { b.insert(b.begin() + static_cast<long>(firstMarker), 0xFF); });
  edited("bytes after EOI", [&](Bytes& b) { b.push_back(0); });
  edited("an extra marker in the scan",
         [&](Bytes& b) { b.insert(b.begin() + static_cast<long>(firstMarker), {0xFF, 0xDD, 0, 4, 0, 4}); });
  edited("progressive frame", [&](Bytes& b) { b[sof + 1] = 0xC2; });
  edited("arithmetic coding", [&](Bytes& b) { b[sof + 1] = 0xC9; });
  // In the SOF segment, byte +4 is the sample precision and bytes +5 and +6 are the height. A
  // height of 0 means the height would be deferred to a DNL marker.
  edited("12-bit samples", [&](Bytes& b) { b[sof + 4] = 12; });
  edited("zero height (DNL)", [&](Bytes& b) { b[sof + 5] = b[sof + 6] = 0; });
  edited("frame length past the end", [&](Bytes& b) { b.resize(sof + 6); });
  // DHT byte +5 starts the 16 code-length counts, so this claims 200 codes of length 16, more than
  // the segment holds.
  edited("Huffman table longer than its segment", [&](Bytes& b) { b[dht + 5 + 15] = 200; });
  edited("Adobe colour transform", [&](Bytes& b) {
    const Bytes adobe = {0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
    // The Adobe APP14 segment is placed directly after SOI.
    b.insert(b.begin() + 2, adobe.begin(), adobe.end());
  });
  edited("scan header naming a missing table", [&](Bytes& b) {
    const std::size_t sos = Find(b, {0xFF, 0xDA});
    // SOS byte +6 holds the first component's DC and AC table selectors. 0x33 names table 3 for
    // both.
    b[sos + 6] = 0x33;
  });
  for (const test::EditedCopy& c : cases) {
    EXPECT_FALSE(Parses(c.bytes)) << c.name;
  }
}

// SameJpegCoding should ignore picture size but compare quantisation, sampling and restart
// interval.
TEST(JpegSegments, CodingComparesTablesSamplingAndInterval) {
  const auto parse = [](const Bytes& stream) {
    JpegSegmentedScan scan;
    EXPECT_TRUE(ParseJpegSegments(stream.data(), stream.size(), scan));
    return scan;
  };
  // 1920 px is 240 MCUs a row, so an interval of 16 gives 15 segments a row.
  const JpegSegmentedScan card = parse(Segmented(1920, 16, JpegChroma::Full, 16));
  // Another size coded alike: its segments mean what the card's do.
  EXPECT_TRUE(SameJpegCoding(card, parse(Segmented(256, 32, JpegChroma::Full, 16))));
  EXPECT_FALSE(SameJpegCoding(card, parse(Segmented(256, 32, JpegChroma::Full, 16, 90))));
  EXPECT_FALSE(SameJpegCoding(card, parse(Segmented(256, 32, JpegChroma::Halved, 16))));
  EXPECT_FALSE(SameJpegCoding(card, parse(Segmented(256, 32, JpegChroma::Full, 8))));
  // Quality 100: every quantiser 1.
  for (const JpegComponentCoding& c : card.components) {
    EXPECT_TRUE(std::all_of(c.quantTable.begin(), c.quantTable.end(), [](auto q) { return q == 1; }));
  }
}

// The stream of segments [first, first + count) of one segment row, as a
// picture of its own.
Bytes PieceOf(const Bytes& stream, const JpegSegmentedScan& scan, int row, int first, int count) {
  Bytes piece(stream.begin(), stream.begin() + static_cast<long>(scan.headerSize));
  const int width = scan.SegmentRight(first + count - 1) - scan.SegmentLeft(first);
  const int height = scan.SegmentBottom(row) - scan.SegmentTop(row);
  piece[scan.frameSizeOffset] = static_cast<std::uint8_t>(height >> 8);
  piece[scan.frameSizeOffset + 1] = static_cast<std::uint8_t>(height);
  piece[scan.frameSizeOffset + 2] = static_cast<std::uint8_t>(width >> 8);
  piece[scan.frameSizeOffset + 3] = static_cast<std::uint8_t>(width);
  for (int i = 0; i < count; ++i) {
    if (i > 0) piece.insert(piece.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + (i - 1) % 8)});
    const JpegByteRange s = scan.Segment(std::size_t(row) * scan.segmentColumns + first + i);
    piece.insert(piece.end(), stream.begin() + static_cast<long>(s.offset),
                 stream.begin() + static_cast<long>(s.offset + s.size));
  }
  piece.insert(piece.end(), {0xFF, 0xD9});
  return piece;
}

// What the coded composition relies on: a piece decoded alone has the pixels
// it has in the whole picture, with halved chroma too.
TEST(DecodeJpegPiece, APieceAloneHasThePixelsOfTheWholePicture) {
  const auto check = [&](JpegChroma chroma) {
    const Bytes stream = Segmented(96, 40, chroma, 2);
    JpegSegmentedScan scan;
    ASSERT_TRUE(ParseJpegSegments(stream.data(), stream.size(), scan));
    Bytes whole(96 * 40 * 4);
    ASSERT_TRUE(DecodeJpegPiece(stream.data(), std::uint32_t(stream.size()), 96, 40, whole.data()));
    // The piece runs from the second column to the right edge, so its width is 96 minus its left
    // edge. With full chroma, 12 MCUs a row at an interval of 2 gives 6 columns of 16 px. With
    // halved chroma, 6 MCUs a row gives 3 columns of 32 px.
    const int row = 1, first = 1, count = scan.segmentColumns - 1;
    const Bytes piece = PieceOf(stream, scan, row, first, count);
    const int left = scan.SegmentLeft(first), top = scan.SegmentTop(row);
    const int width = 96 - left, height = scan.SegmentBottom(row) - top;
    Bytes alone(std::size_t(width) * height * 4);
    ASSERT_TRUE(DecodeJpegPiece(piece.data(), std::uint32_t(piece.size()), width, height, alone.data()));
    for (int y = 0; y < height; ++y) {
      // Each row of the piece is compared with the same span of the whole picture, at 4 bytes a
      // pixel and a 96 px stride.
      ASSERT_TRUE(std::equal(alone.begin() + y * width * 4, alone.begin() + (y + 1) * width * 4,
                             whole.begin() + ((top + y) * 96 + left) * 4))
          << "row " << y;
    }
  };
  for (JpegChroma chroma : {JpegChroma::Full, JpegChroma::Halved}) check(chroma);
}

TEST(DecodeJpegPiece, RefusesAnotherSizeAndDataTheLibraryWouldPaperOver) {
  const Bytes stream = Segmented(64, 32, JpegChroma::Full, 4);
  Bytes pixels(64 * 32 * 4);
  // The requested size must match the frame header exactly, and a null output buffer is refused.
  EXPECT_FALSE(DecodeJpegPiece(stream.data(), std::uint32_t(stream.size()), 64, 16, pixels.data()));
  EXPECT_FALSE(DecodeJpegPiece(stream.data(), std::uint32_t(stream.size()), 64, 32, nullptr));
  const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(stream.size() * 2 / 3));
  EXPECT_FALSE(DecodeJpegPiece(cut.data(), std::uint32_t(cut.size()), 64, 32, pixels.data()));
  JpegSegmentedScan scan;
  ASSERT_TRUE(ParseJpegSegments(stream.data(), stream.size(), scan));
  Bytes renumbered = stream;
  // The marker after segment 2 must be RST2. RST5 breaks the sequence.
  renumbered[scan.Segment(2).offset + scan.Segment(2).size + 1] = 0xD5;
  EXPECT_FALSE(DecodeJpegPiece(renumbered.data(), std::uint32_t(renumbered.size()), 64, 32,
                               pixels.data()));
  // The same damage is no failure for the whole-picture decoder.
  int width = 0, height = 0, bpp = 0;
  std::uint8_t* block = nullptr;
  // The same truncated stream still decodes here. The block is released with std::free.
  EXPECT_TRUE(DecodeJpeg(cut.data(), std::uint32_t(cut.size()), &block, &width, &height, &bpp));
  std::free(block);
}

// A layout stored at build time stands for the scan of the coded data.
TEST(JpegSegmentLayout, ReadsAsTheScanOfTheStreamItWasMadeFrom) {
  struct Case {
    int width;
    int height;
    JpegChroma chroma;
    int interval;
  };
  const Case cases[] = {
      {128, 24, JpegChroma::Full, 4},    // several segments a row
      {130, 24, JpegChroma::Full, 17},   // a row each, with a partial MCU
      {64, 40, JpegChroma::Halved, 8},   // two MCU rows each, the last cut short
      {1920, 16, JpegChroma::Full, 16},  // the card's grid, 15 segments
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " interval " +
                 std::to_string(c.interval));
    const Bytes stream = Segmented(c.width, c.height, c.chroma, c.interval);
    JpegSegmentedScan scanned;
    ASSERT_TRUE(ParseJpegSegments(stream.data(), stream.size(), scanned));
    // A layout is a 32-byte header followed by one 4-byte segment end for each segment.
    const Bytes layout = MakeJpegSegmentLayout(scanned, stream.size());
    ASSERT_EQ(layout.size(), 32 + 4 * scanned.SegmentCount());
    // Read in place wherever it lies, aligned or not.
    Bytes shifted(layout.size() + 1);
    std::memcpy(shifted.data() + 1, layout.data(), layout.size());

    JpegSegmentedScan stored;
    ASSERT_TRUE(ParseJpegSegmentsWithLayout(stream.data(), stream.size(), shifted.data() + 1,
                                            layout.size(), stored));
    // A scan read from a layout refers to the layout's segment ends instead of holding its own.
    EXPECT_TRUE(stored.BorrowsSegments());
    EXPECT_TRUE(SameJpegCoding(stored, scanned));
    EXPECT_EQ(stored.width, c.width);
    EXPECT_EQ(stored.height, c.height);
    EXPECT_EQ(stored.segmentColumns, scanned.segmentColumns);
    EXPECT_EQ(stored.segmentRows, scanned.segmentRows);
    EXPECT_EQ(stored.headerSize, scanned.headerSize);
    EXPECT_EQ(stored.frameSizeOffset, scanned.frameSizeOffset);
    ASSERT_EQ(stored.SegmentCount(), scanned.SegmentCount());
    for (std::size_t k = 0; k < stored.SegmentCount(); ++k) {
      EXPECT_EQ(stored.Segment(k).offset, scanned.Segment(k).offset) << k;
      EXPECT_EQ(stored.Segment(k).size, scanned.Segment(k).size) << k;
    }
  }
}

// Writes a 32-bit value little-endian, the byte order the layout fields use.
void Put32(Bytes& b, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The top byte is widened before its shift so that the shift by 24 is done on an unsigned value.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// The layout is outside input, like the pack it comes in: anything that does
// not fit the stream exactly is refused, and the caller scans instead.
TEST(JpegSegmentLayout, OneThatDoesNotFitTheStreamIsRefused) {
  const Bytes stream = Segmented(128, 32, JpegChroma::Full, 4);  // 4 x 4 segments
  JpegSegmentedScan scan;
  ASSERT_TRUE(ParseJpegSegments(stream.data(), stream.size(), scan));
  ASSERT_EQ(scan.SegmentCount(), 16u);
  const Bytes good = MakeJpegSegmentLayout(scan, stream.size());
  // The header fields, as edited below, are: magic at 0, version at 8, header size at 12, stream
  // size at 16, scan offset at 20, restart interval at 24 and segment count at 28. The ends start
  // at 32.
  const std::size_t ends = 32;
  const auto end = [&](std::size_t k) { return ends + 4 * k; };
  // Each end is the stream offset of the marker that follows its segment, so this is where RST3
  // sits.
  const std::uint32_t marker3 = Get32(good, end(3));

  test::EditedCopies cases(good);
  const auto edited = [&](const char* name, auto edit) { cases.Add(name, edit); };
  edited("another magic", [](Bytes& b) { b[0] = 'X'; });
  edited("version 2", [](Bytes& b) { Put32(b, 8, 2); });
  edited("header smaller than its fields", [](Bytes& b) { Put32(b, 12, 28); });
  edited("header past the end", [](Bytes& b) { Put32(b, 12, std::uint32_t(b.size() + 4)); });
  // A header size of 34 leaves a remainder that is not a whole number of 4-byte ends.
  edited("header size leaving a partial end", [](Bytes& b) { Put32(b, 12, 34); });
  edited("another stream's size", [&](Bytes& b) { Put32(b, 16, std::uint32_t(stream.size() + 1)); });
  edited("another scan offset", [&](Bytes& b) { Put32(b, 20, std::uint32_t(scan.headerSize + 2)); });
  edited("another restart interval", [](Bytes& b) { Put32(b, 24, 8); });
  edited("truncated inside the header", [](Bytes& b) { b.resize(20); });
  edited("truncated inside an end", [](Bytes& b) { b.pop_back(); });
  edited("a byte too many", [](Bytes& b) { b.push_back(0); });
  // These two keep the count equal to the number of ends, so refusal has to come from checking the
  // ends against the stream.
  edited("an end missing, count matching", [&](Bytes& b) {
    b.resize(b.size() - 4);
    Put32(b, 28, 15);
  });
  edited("an end too many, count matching", [&](Bytes& b) {
    b.insert(b.end(), b.end() - 4, b.end());
    Put32(b, 28, 17);
  });
  edited("count above the ends", [](Bytes& b) { Put32(b, 28, 17); });
  // 4 x 0xC0000000 overflows 32 bits, so a size check done in 32 bits could wrap to a small value.
  edited("count so large that 4 x count wraps", [](Bytes& b) { Put32(b, 28, 0xC0000000u); });
  edited("an end past the stream", [&](Bytes& b) { Put32(b, end(3), 0xFFFFFFF0u); });
  edited("an end on the stream's last byte", [&](Bytes& b) {
    Put32(b, end(3), std::uint32_t(stream.size() - 1));
  });
  edited("an end one byte off its marker", [&](Bytes& b) { Put32(b, end(3), marker3 + 1); });
  edited("an end inside the headers", [&](Bytes& b) { Put32(b, end(0), 2); });
  // An end equal to the header size would give segment 0 no bytes.
  edited("an empty segment", [&](Bytes& b) { Put32(b, end(0), std::uint32_t(scan.headerSize)); });
  edited("an end at another segment's marker", [&](Bytes& b) { Put32(b, end(3), Get32(b, end(4))); });
  edited("ends out of order", [&](Bytes& b) {
    const std::uint32_t e2 = Get32(b, end(2));
    Put32(b, end(2), Get32(b, end(10)));
    Put32(b, end(10), e2);
  });
  // Ends 8 segments apart meet the same marker number: the segments between
  // would overlap.
  edited("an end 8 segments on", [&](Bytes& b) { Put32(b, end(3), Get32(b, end(11))); });
  // The last end must sit at EOI, not at a restart marker.
  edited("the last end at a restart marker", [&](Bytes& b) { Put32(b, end(15), Get32(b, end(7))); });

  JpegSegmentedScan stored;
  ASSERT_TRUE(
      ParseJpegSegmentsWithLayout(stream.data(), stream.size(), good.data(), good.size(), stored));
  for (const test::EditedCopy& c : cases) {
    EXPECT_FALSE(ParseJpegSegmentsWithLayout(stream.data(), stream.size(), c.bytes.data(),
                                             c.bytes.size(), stored))
        << c.name;
    // A refusal must leave the scan with no segments, even though the earlier good parse had
    // filled it.
    EXPECT_EQ(stored.SegmentCount(), 0u) << c.name;
  }
  EXPECT_FALSE(ParseJpegSegmentsWithLayout(stream.data(), stream.size(), nullptr, 0, stored));

  // A good layout of another stream, and the right layout of a damaged stream.
  const Bytes other = Segmented(128, 32, JpegChroma::Full, 4, 90);
  // A layout made from the quality-100 stream must not be accepted for the quality-90 stream,
  // whose headers and offsets differ.
  EXPECT_FALSE(
      ParseJpegSegmentsWithLayout(other.data(), other.size(), good.data(), good.size(), stored));
  Bytes renumbered = stream;
  // The layout still points at RST3, but the stream's byte there now says RST0.
  renumbered[marker3 + 1] = 0xD0;
  EXPECT_FALSE(ParseJpegSegmentsWithLayout(renumbered.data(), renumbered.size(), good.data(),
                                           good.size(), stored));
  Bytes progressive = stream;
  progressive[Find(progressive, {0xFF, 0xC0}) + 1] = 0xC2;
  EXPECT_FALSE(ParseJpegSegmentsWithLayout(progressive.data(), progressive.size(), good.data(),
                                           good.size(), stored));
}

}  // namespace
}  // namespace marrowby::test
