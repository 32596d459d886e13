/*
 * Writes and reads the stored segment layout. MakeJpegSegmentLayout packs a parsed scan's header
 * figures and each segment's end offset into little-endian 32-bit words after an eight-byte magic.
 * ParseJpegSegmentsWithLayout checks such a layout against a fresh header parse and against the
 * marker bytes at each recorded end, and only then lets the scan read the ends in place. The
 * layout memory is borrowed rather than copied.
 */
#include "imaging/jpeg_segment_layout.h"

#include <cstring>
#include <limits>

#include "imaging/jpeg_markers.h"
#include "platform/base/little_endian.h"

namespace marrowby {
namespace {

constexpr char kMagic[8] = {'M', 'R', 'W', 'B', 'S', 'E', 'G', 'S'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 32;

// Writes the low 32 bits of value, least significant byte first; any higher bits are dropped.
void Put32(std::vector<std::uint8_t>& out, std::size_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(value >> shift));
}

std::uint32_t Get32(const std::uint8_t* p) { return platform::LoadLittleEndian32(p); }

// How many markers ahead the check asks the cache for.
constexpr std::size_t kLookAhead = 16;

}  // namespace

std::vector<std::uint8_t> MakeJpegSegmentLayout(const JpegSegmentedScan& scan,
                                                std::size_t streamSize) {
  // Every segment end lies inside the stream, so bounding the stream size alone keeps all the
  // written offsets within 32 bits.
  if (streamSize > std::numeric_limits<std::uint32_t>::max()) return {};
  std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
  out.reserve(kHeaderSize + 4 * scan.SegmentCount());
  Put32(out, kVersion);
  Put32(out, kHeaderSize);
  Put32(out, streamSize);
  Put32(out, scan.headerSize);
  Put32(out, std::size_t(scan.restartInterval));
  Put32(out, scan.SegmentCount());
  for (std::size_t k = 0; k < scan.SegmentCount(); ++k) {
    const JpegByteRange segment = scan.Segment(k);
    // Only ends are stored, because the reader rebuilds each start as the previous end plus the
    // two marker bytes; for example, three segments give a 32 + 12 = 44-byte layout.
    Put32(out, segment.offset + segment.size);
  }
  return out;
}

bool ParseJpegSegmentsWithLayout(const std::uint8_t* data, std::size_t size,
                                 const std::uint8_t* layout, std::size_t layoutSize,
                                 JpegSegmentedScan& scan) {
  scan = JpegSegmentedScan{};
  if (layout == nullptr || layoutSize < kHeaderSize ||
      std::memcmp(layout, kMagic, sizeof kMagic) != 0 || Get32(layout + 8) != kVersion) {
    return false;
  }
  const std::size_t headerSize = Get32(layout + 12);
  const std::size_t count = Get32(layout + 28);
  // In 64 bits none of these sums can wrap.
  if (headerSize < kHeaderSize || headerSize > layoutSize ||
      (layoutSize - headerSize) / 4 != count || (layoutSize - headerSize) % 4 != 0 ||
      Get32(layout + 16) != size || !ParseJpegSegmentHeaders(data, size, scan) ||
      Get32(layout + 20) != scan.headerSize ||
      Get32(layout + 24) != std::uint32_t(scan.restartInterval) ||
      count != std::size_t(scan.segmentColumns) * std::size_t(scan.segmentRows)) {
    scan = JpegSegmentedScan{};
    return false;
  }
  // Ends start at the stored headerSize rather than at 32, so any extra header bytes a layout
  // carries are skipped.
  const std::uint8_t* ends = layout + headerSize;
  std::size_t start = scan.headerSize;
  for (std::size_t k = 0; k < count; ++k) {
    // Each marker lies on another cache line, often another page: asking
    // for the ones ahead lets their misses overlap.
    if (k + kLookAhead < count) {
      const std::size_t ahead = Get32(ends + 4 * (k + kLookAhead));
      // The bound keeps the prefetched address inside the stream even when a later check would
      // reject that end.
      if (ahead < size) __builtin_prefetch(data + ahead);
    }
    const std::size_t end = Get32(ends + 4 * k);
    const bool last = k + 1 == count;
    // Not empty, inside the stream, and the marker the segment's number
    // calls for; the last one's EOI ends the stream.
    if (end <= start || end > size - 2 || data[end] != 0xFF ||
        data[end + 1] != jpeg_marker::AfterSegment(k, count) || (last && end + 2 != size)) {
      scan = JpegSegmentedScan{};
      return false;
    }
    start = end + 2;
  }
  // The scan switches to the layout's ends only after every end has passed; every failure above
  // leaves it empty for the caller's own scan.
  scan.BorrowSegmentEnds(ends, count);
  return true;
}

}  // namespace marrowby
