// Fuzzes the reader of a template's stored segment layout: both it and the
// template come from a resource pack, which a user may replace. The input is
// a 16-bit little-endian layout length, the layout, then the stream. What
// the reader accepts must describe the stream exactly: as many segments as
// the grid has, in order, inside it, each followed by the next restart
// marker in turn and the last by EOI; and when a scan of the coded data
// accepts the stream too, the same segments it finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/jpeg_segment_layout.h"
#include "imaging/jpeg_segments.h"

using marrowby::JpegByteRange;
using marrowby::JpegSegmentedScan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t layoutSize = std::size_t(data[0]) | std::size_t(data[1]) << 8;
  if (size - 2 < layoutSize) return 0;
  const std::uint8_t* layout = data + 2;
  const std::uint8_t* stream = layout + layoutSize;
  const std::size_t streamSize = size - 2 - layoutSize;

  JpegSegmentedScan stored;
  if (!marrowby::ParseJpegSegmentsWithLayout(stream, streamSize, layout, layoutSize, stored)) {
    if (stored.SegmentCount() != 0) std::abort();
    return 0;
  }
  const std::size_t count = stored.SegmentCount();
  if (count == 0 || !stored.BorrowsSegments() ||
      count != std::size_t(stored.segmentColumns) * std::size_t(stored.segmentRows) ||
      stored.Segment(0).offset != stored.headerSize) {
    std::abort();
  }
  for (std::size_t k = 0; k < count; ++k) {
    const JpegByteRange s = stored.Segment(k);
    const std::size_t end = s.offset + s.size;
    if (s.size == 0 || end + 2 > streamSize || stream[end] != 0xFF) std::abort();
    const bool last = k + 1 == count;
    if (stream[end + 1] != (last ? 0xD9 : 0xD0 + k % 8)) std::abort();
    if (!last && stored.Segment(k + 1).offset != end + 2) std::abort();
    if (last && end + 2 != streamSize) std::abort();
  }

  JpegSegmentedScan scanned;
  if (marrowby::ParseJpegSegments(stream, streamSize, scanned)) {
    if (scanned.SegmentCount() != count || !marrowby::SameJpegCoding(scanned, stored)) std::abort();
    for (std::size_t k = 0; k < count; ++k) {
      if (scanned.Segment(k).offset != stored.Segment(k).offset ||
          scanned.Segment(k).size != stored.Segment(k).size) {
        std::abort();
      }
    }
  }
  return 0;
}
