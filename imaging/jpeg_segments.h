#pragma once
// The layout of a baseline JPEG stream whose one scan is cut by restart
// markers into byte-aligned runs of MCUs ("segments"), each a rectangle of the
// picture that decodes without the others. Only markers are read here; the
// coded data is never decoded.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace marrowby {

struct JpegHuffmanTable {
  std::array<std::uint8_t, 16> counts{};  // codes of each length 1..16
  std::array<std::uint8_t, 256> values{};  // the first sum(counts) are used
  friend bool operator==(const JpegHuffmanTable&, const JpegHuffmanTable&) = default;
};

// How one component is coded: what a decoder needs besides the coded bytes.
struct JpegComponentCoding {
  int id = 0;
  int horizontalSampling = 1;
  int verticalSampling = 1;
  std::array<std::uint16_t, 64> quantTable{};  // in the stream's (zigzag) order
  JpegHuffmanTable dcTable;
  JpegHuffmanTable acTable;
  friend bool operator==(const JpegComponentCoding&, const JpegComponentCoding&) = default;
};

struct JpegByteRange {
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct JpegSegmentedScan {
  int width = 0;
  int height = 0;
  std::vector<JpegComponentCoding> components;  // in frame order
  int restartInterval = 0;                      // MCUs per segment
  int mcuWidth = 0;                             // pixels
  int mcuHeight = 0;
  int mcusPerRow = 0;
  int mcuRows = 0;
  // Segments tile the picture: each is segmentWidth MCUs wide and
  // segmentHeight MCU rows high (the last row of segments may be cut by the
  // picture's bottom), segmentColumns across.
  int segmentWidth = 0;
  int segmentHeight = 0;
  int segmentColumns = 0;
  int segmentRows = 0;
  std::size_t frameSizeOffset = 0;  // the frame header's height, then width (big-endian)
  std::size_t headerSize = 0;       // bytes before the first coded byte, from SOI to SOS
  // Where segment k's coded bytes lie, without the marker after it.
  std::size_t SegmentCount() const;
  JpegByteRange Segment(std::size_t k) const;

  // For the parsers: a scan read whole keeps each segment's range; one read
  // with a stored layout (jpeg_segment_layout.h) reads the offsets of the
  // markers in place instead, from memory that must outlive the scan.
  void ClearSegments(std::size_t expected);
  void AddSegment(JpegByteRange range) { segments_.push_back(range); }
  void BorrowSegmentEnds(const std::uint8_t* ends, std::size_t count);
  bool BorrowsSegments() const { return segmentEnds_ != nullptr; }

  // Pixel rectangle of segment (column, row), right and bottom exclusive,
  // cut to the picture.
  int SegmentLeft(int column) const { return column * segmentWidth * mcuWidth; }
  int SegmentTop(int row) const { return row * segmentHeight * mcuHeight; }
  int SegmentRight(int column) const;
  int SegmentBottom(int row) const;

 private:
  std::vector<JpegByteRange> segments_;
  const std::uint8_t* segmentEnds_ = nullptr;  // little-endian uint32 each, any alignment
  std::size_t segmentEndCount_ = 0;
};

// True when `data` is one such stream: SOI; then only APPn (but no Adobe
// colour-transform marker), COM, DQT, DHT, DRI and one baseline frame (SOF0)
// before one scan of every component; restart markers numbered in turn at
// every interval, which tiles each MCU row or whole MCU rows; EOI as the last
// two bytes. Anything else gives false (the stream may still be a valid JPEG).
bool ParseJpegSegments(const std::uint8_t* data, std::size_t size, JpegSegmentedScan& scan);

// The same checks up to the scan header: everything but the segments, which
// are left empty. The headers are small, so this reads a few hundred bytes
// however large the stream is.
bool ParseJpegSegmentHeaders(const std::uint8_t* data, std::size_t size, JpegSegmentedScan& scan);

// Same components, sampling, tables and restart interval: the coded bytes of
// a segment mean the same pixels in either stream.
bool SameJpegCoding(const JpegSegmentedScan& a, const JpegSegmentedScan& b);

}  // namespace marrowby
