#pragma once
// Surgery on a segmented scan (jpeg_segments.h): cutting a block of its
// segments out as a stream of its own, and splicing re-made blocks back in
// between the untouched segments. Only markers and headers are written; the
// coded data is copied or pointed at, never decoded.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/jpeg_segments.h"
#include "imaging/jpeg_spans.h"
#include "platform/base/malloc_block.h"
#include "platform/base/win_types.h"

namespace marrowby {

// A block of segments, in segment columns and rows: [left, right) x [top,
// bottom), half-open like every RECT.
using JpegSegmentBox = platform::RECT;

// The pixel rectangle that `box` covers, cut to the picture.
platform::RECT JpegSegmentPixels(const JpegSegmentedScan& scan, const JpegSegmentBox& box);

// The segments of `box` as a stream of their own, into `stream` (its room
// kept for the next call): the scan's headers with the block's pixel size,
// the segments in order with restart markers numbered afresh, EOI.
void CutJpegSegments(const std::uint8_t* bytes, const JpegSegmentedScan& scan,
                     const JpegSegmentBox& box, std::vector<std::uint8_t>& stream);

// A block re-made: the stream of its segments, coded as the picture is
// (SameJpegCoding), and its layout.
struct JpegRemadeBlock {
  JpegSegmentBox box;
  platform::MallocBlock stream;
  JpegSegmentedScan scan;
};

// The picture's stream with segment k taken from block source[k] (its own
// segment at the same place in the block), or from the picture where
// source[k] is negative: the first block's headers sized as the picture,
// then every segment with restart markers in turn, EOI. Nothing is copied
// but the headers: the spans lie in `bytes` (which must outlive `out`) and
// in the blocks' streams, which `out` takes over. False, with `out` empty,
// when there is no block or memory for the headers.
bool SpliceJpegSegments(const std::uint8_t* bytes, const JpegSegmentedScan& scan,
                        std::span<const int> source, std::span<JpegRemadeBlock> blocks,
                        JpegSpans& out);

}  // namespace marrowby
