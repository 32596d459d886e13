// Fuzzes the reader of a template's restart segments (a resource pack's
// bytes, which a user may replace). Whatever it accepts must describe the
// input exactly: segments inside it, in order, each followed by the next
// restart marker in turn and the last by EOI, as many as the grid has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/jpeg_segments.h"

using marrowby::JpegSegmentedScan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JpegSegmentedScan scan;
  if (!marrowby::ParseJpegSegments(data, size, scan)) return 0;
  if (scan.width <= 0 || scan.height <= 0 || scan.segmentColumns <= 0 || scan.segmentRows <= 0 ||
      scan.SegmentCount() != std::size_t(scan.segmentColumns) * std::size_t(scan.segmentRows) ||
      scan.frameSizeOffset + 4 > scan.headerSize || scan.Segment(0).offset != scan.headerSize ||
      scan.SegmentRight(scan.segmentColumns - 1) != scan.width ||
      scan.SegmentBottom(scan.segmentRows - 1) != scan.height ||
      !marrowby::SameJpegCoding(scan, scan)) {
    std::abort();
  }
  const unsigned height = unsigned(data[scan.frameSizeOffset]) << 8 | data[scan.frameSizeOffset + 1];
  const unsigned width = unsigned(data[scan.frameSizeOffset + 2]) << 8 | data[scan.frameSizeOffset + 3];
  if (int(width) != scan.width || int(height) != scan.height) std::abort();
  for (std::size_t k = 0; k < scan.SegmentCount(); ++k) {
    const marrowby::JpegByteRange s = scan.Segment(k);
    const std::size_t end = s.offset + s.size;
    if (s.size == 0 || end + 2 > size || data[end] != 0xFF) std::abort();
    const bool last = k + 1 == scan.SegmentCount();
    if (data[end + 1] != (last ? 0xD9 : 0xD0 + k % 8)) std::abort();
    if (!last && scan.Segment(k + 1).offset != end + 2) std::abort();
    if (last && end + 2 != size) std::abort();
  }
  return 0;
}
