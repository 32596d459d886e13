/*
 * Builds new JPEG streams from a segmented picture's coded segments. CutJpegSegments copies a
 * rectangle of segments into a standalone stream. SpliceJpegSegments reassembles the picture with
 * some segments taken from re-encoded blocks. Both rewrite the frame size in a copied header and
 * write markers numbered by each segment's place in the new stream.
 */
#include "imaging/jpeg_splice.h"

#include <cstring>

#include "imaging/jpeg_markers.h"

namespace marrowby {

using namespace jpeg_marker;

// The box's right and bottom are exclusive, so the pixel edges come from its last column and row,
// cut to the picture.
platform::RECT JpegSegmentPixels(const JpegSegmentedScan& scan, const JpegSegmentBox& box) {
  return {scan.SegmentLeft(box.left), scan.SegmentTop(box.top), scan.SegmentRight(box.right - 1),
          scan.SegmentBottom(box.bottom - 1)};
}

void CutJpegSegments(const std::uint8_t* bytes, const JpegSegmentedScan& scan,
                     const JpegSegmentBox& box, std::vector<std::uint8_t>& stream) {
  const auto segment = [&](int row, int column) {
    return scan.Segment(std::size_t(row) * scan.segmentColumns + column);
  };
  // Sized once: growing by doubling copied the stream over and over.
  std::size_t size = scan.headerSize + 2;
  for (int row = box.top; row < box.bottom; ++row) {
    for (int column = box.left; column < box.right; ++column) size += segment(row, column).size + 2;
  }
  stream.clear();
  stream.reserve(size);
  stream.assign(bytes, bytes + scan.headerSize);
  const platform::RECT pixels = JpegSegmentPixels(scan, box);
  PutFrameSize(stream.data() + scan.frameSizeOffset, pixels.right - pixels.left,
               pixels.bottom - pixels.top);
  const std::size_t count = std::size_t(box.right - box.left) * std::size_t(box.bottom - box.top);
  std::size_t index = 0;
  for (int row = box.top; row < box.bottom; ++row) {
    // index runs row by row over the box, so the markers are renumbered from the cut stream's
    // first segment.
    for (int column = box.left; column < box.right; ++column, ++index) {
      const JpegByteRange range = segment(row, column);
      stream.insert(stream.end(), bytes + range.offset, bytes + range.offset + range.size);
      const std::uint8_t* marker = MarkerBytes(AfterSegment(index, count));
      stream.insert(stream.end(), marker, marker + 2);
    }
  }
}

bool SpliceJpegSegments(const std::uint8_t* bytes, const JpegSegmentedScan& scan,
                        std::span<const int> source, std::span<JpegRemadeBlock> blocks,
                        JpegSpans& out) {
  out.Reset();
  if (blocks.empty()) return false;
  const JpegRemadeBlock& first = blocks.front();
  // The headers come from the first block, with the frame size set back to the whole picture; the
  // picture's own segments keep their bytes.
  platform::MallocBlock headers = platform::MallocBlock::Allocate(first.scan.headerSize);
  if (headers.empty()) return false;
  std::memcpy(headers.get(), first.stream.get(), first.scan.headerSize);
  PutFrameSize(headers.get() + first.scan.frameSizeOffset, scan.width, scan.height);
  out.Append(headers.get(), headers.size());
  out.Own(std::move(headers));

  const std::size_t count = source.size();
  for (std::size_t k = 0; k < count;) {
    if (source[k] < 0) {
      // A run of the picture's segments goes as it stands, with the marker
      // after its last one: they keep their places, so the numbers are right.
      std::size_t end = k + 1;
      while (end < count && source[end] < 0) ++end;
      const std::size_t from = scan.Segment(k).offset;
      const JpegByteRange lastOfRun = scan.Segment(end - 1);
      // One span covers a run and all its markers; for example, k from 3 to 5 takes segments 3, 4
      // and 5 with three markers. out never owns `bytes`.
      out.Append(bytes + from, lastOfRun.offset + lastOfRun.size + 2 - from);
      k = end;
      continue;
    }
    const JpegRemadeBlock& block = blocks[std::size_t(source[k])];
    // For example, with 8 columns, k = 19 is row 2, column 3; a box with top 1, left 2 and width 3
    // then gives block segment 1 × 3 + 1 = 4.
    const int row = static_cast<int>(k) / scan.segmentColumns - block.box.top;
    const int column = static_cast<int>(k) % scan.segmentColumns - block.box.left;
    const JpegByteRange range =
        block.scan.Segment(std::size_t(row) * std::size_t(block.box.right - block.box.left) +
                           std::size_t(column));
    out.Append(block.stream.get() + range.offset, range.size);
    out.Append(MarkerBytes(AfterSegment(k, count)), 2);
    ++k;
  }
  // The block streams move into out only at the end, which leaves the caller's blocks without
  // streams.
  for (JpegRemadeBlock& block : blocks) out.Own(std::move(block.stream));
  return true;
}

}  // namespace marrowby
