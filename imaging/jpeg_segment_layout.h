#pragma once
// A segmented stream's layout (jpeg_segments.h), worked out once when the
// resource pack is built and stored beside the stream, so that a reader
// parses only the headers instead of scanning megabytes of coded data for
// the restart markers. Little-endian throughout:
//
//   offset  size  field
//   0       8     magic "MRWBSEGS"
//   8       4     version, 1; readers refuse any other
//   12      4     headerSize: where the ends start, 32 or more
//   16      4     streamSize: bytes in the stream described
//   20      4     scanOffset: the stream's first coded byte
//   24      4     restartInterval, as the stream's DRI says
//   28      4     segmentCount
//   32      4×n   each segment's end: the offset of the marker after it
//
// Segment k starts 2 bytes after segment k-1's end (segment 0 at scanOffset)
// and ends where its marker starts. The layout is exactly headerSize + 4×n
// bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/jpeg_segments.h"

namespace marrowby {

// The resource type a stored layout goes under, with its stream's name and
// language.
inline constexpr char16_t kJpegSegmentLayoutType[] = u"JPEGSEGMENTS";

// The layout of a stream that ParseJpegSegments read (`scan.segments`
// filled) from `streamSize` bytes. Empty when an offset passes 32 bits.
std::vector<std::uint8_t> MakeJpegSegmentLayout(const JpegSegmentedScan& scan,
                                                std::size_t streamSize);

// Like ParseJpegSegments, but the segments come from `layout` instead of a
// scan of the coded data: the headers are parsed as there, then the layout
// must match them and the stream in every figure, and each segment must end
// with the marker ParseJpegSegments would have found there (RST0..7 in turn,
// EOI as the stream's last two bytes). The bytes inside segments are not
// read. `scan` reads the ends in place, so `layout` must outlive it. False
// when anything differs; the caller then scans.
bool ParseJpegSegmentsWithLayout(const std::uint8_t* data, std::size_t size,
                                 const std::uint8_t* layout, std::size_t layoutSize,
                                 JpegSegmentedScan& scan);

}  // namespace marrowby
