/*
 * Parses a baseline JPEG's marker segments up to the start of scan, keeping the tables and frame
 * figures a segment decoder needs. It then derives the MCU grid and the rectangle of MCUs that
 * each restart interval covers. ParseJpegSegmentHeaders walks the markers and hands DQT, DHT, SOF0
 * and SOS to the readers below, which fill a local Headers record; the scan header copies the
 * chosen tables into each component. ParseJpegSegments follows with ReadSegments, which finds each
 * restart marker in the coded bytes, while a scan may instead borrow stored ends.
 */
#include "imaging/jpeg_segments.h"

#include <algorithm>
#include <cstring>

#include "imaging/jpeg_markers.h"
#include "platform/base/little_endian.h"

namespace marrowby {
namespace {

using namespace jpeg_marker;

// Blocks in one MCU of an interleaved scan, as the standard allows.
constexpr int kMaxBlocksPerMcu = 10;

// Table numbers are checked against defined tables only when the scan header arrives, since a DQT
// may follow SOF0.
struct FrameComponent {
  int id;
  int h;
  int v;
  int quantTable;
};

// Everything read before the scan.
struct Headers {
  // Tables sit in slots 0..3; a later DQT or DHT for the same slot replaces the earlier one, and
  // SOS takes whatever is there at that moment.
  std::array<bool, 4> quantDefined{};
  std::array<std::array<std::uint16_t, 64>, 4> quant{};
  std::array<bool, 4> dcDefined{};
  std::array<bool, 4> acDefined{};
  std::array<JpegHuffmanTable, 4> dc{};
  std::array<JpegHuffmanTable, 4> ac{};
  bool haveFrame = false;
  std::vector<FrameComponent> frame;
};

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// One DQT may hold several tables back to back: 65 bytes for an 8-bit table (precision 0) and 129
// for a 16-bit one. A short tail gives false.
bool ReadQuantTables(const std::uint8_t* p, std::size_t length, Headers& headers) {
  while (length > 0) {
    const int precision = p[0] >> 4;
    const int id = p[0] & 15;
    const std::size_t bytes = 1 + 64 * (precision + 1);
    if (precision > 1 || id > 3 || length < bytes) return false;
    for (int i = 0; i < 64; ++i) {
      headers.quant[id][i] = precision == 0 ? p[1 + i] : Read16(p + 1 + 2 * i);
    }
    headers.quantDefined[id] = true;
    p += bytes;
    length -= bytes;
  }
  return true;
}

bool ReadHuffmanTables(const std::uint8_t* p, std::size_t length, Headers& headers) {
  while (length > 0) {
    if (length < 17) return false;
    const int tableClass = p[0] >> 4;
    const int id = p[0] & 15;
    if (tableClass > 1 || id > 3) return false;
    JpegHuffmanTable table;
    std::size_t count = 0;
    for (int i = 0; i < 16; ++i) {
      table.counts[i] = p[1 + i];
      count += p[1 + i];
    }
    // A table takes 17 bytes plus the sum of its counts; for example, counts summing to 12 take 29
    // bytes. An empty table, or one with more than 256 values, is refused.
    if (count == 0 || count > 256 || length < 17 + count) return false;
    std::memcpy(table.values.data(), p + 17, count);
    (tableClass == 0 ? headers.dc : headers.ac)[id] = table;
    (tableClass == 0 ? headers.dcDefined : headers.acDefined)[id] = true;
    p += 17 + count;
    length -= 17 + count;
  }
  return true;
}

bool ReadFrame(const std::uint8_t* p, std::size_t length, Headers& headers,
               JpegSegmentedScan& scan) {
  // Only 8-bit samples are accepted, and a second SOF0 fails because haveFrame is already set.
  if (headers.haveFrame || length < 6 || p[0] != 8) return false;
  scan.height = Read16(p + 1);
  scan.width = Read16(p + 3);
  const int count = p[5];
  // Height 0 would come later in a DNL marker.
  if (scan.width == 0 || scan.height == 0 || count < 1 || count > 4 ||
      length != 6 + std::size_t(3) * count) {
    return false;
  }
  int blocks = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* c = p + 6 + 3 * i;
    const FrameComponent component{c[0], c[1] >> 4, c[1] & 15, c[2]};
    if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 ||
        component.quantTable > 3) {
      return false;
    }
    for (const FrameComponent& other : headers.frame) {
      if (other.id == component.id) return false;
    }
    blocks += component.h * component.v;
    headers.frame.push_back(component);
  }
  // The ten-block limit applies only to interleaved scans. For example, 4:2:0 colour has 2×2 + 1 +
  // 1 = 6 blocks, while a single component may be 4×4.
  if (count > 1 && blocks > kMaxBlocksPerMcu) return false;
  headers.haveFrame = true;
  return true;
}

// One scan of all components in frame order, sequential, full precision.
bool ReadScanHeader(const std::uint8_t* p, std::size_t length, const Headers& headers,
                    JpegSegmentedScan& scan) {
  if (!headers.haveFrame || length < 1) return false;
  const std::size_t count = p[0];
  // All components must be listed, in frame order, and the body must be exactly the count byte,
  // two bytes per component and three spectral bytes.
  if (count != headers.frame.size() || length != 1 + 2 * count + 3) return false;
  const std::uint8_t* spectral = p + 1 + 2 * count;
  // Ss 0, Se 63 and Ah/Al 0 mean one sequential scan of every coefficient.
  if (spectral[0] != 0 || spectral[1] != 63 || spectral[2] != 0) return false;
  scan.components.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const FrameComponent& frame = headers.frame[i];
    const int dc = p[1 + 2 * i + 1] >> 4;
    const int ac = p[1 + 2 * i + 1] & 15;
    if (p[1 + 2 * i] != frame.id || dc > 3 || ac > 3 || !headers.dcDefined[dc] ||
        !headers.acDefined[ac] || !headers.quantDefined[frame.quantTable]) {
      return false;
    }
    JpegComponentCoding coding;
    coding.id = frame.id;
    coding.horizontalSampling = frame.h;
    coding.verticalSampling = frame.v;
    // The tables are copied by value, so the scan outlives Headers and SameJpegCoding compares
    // contents.
    coding.quantTable = headers.quant[frame.quantTable];
    coding.dcTable = headers.dc[dc];
    coding.acTable = headers.ac[ac];
    scan.components.push_back(coding);
  }
  return true;
}

bool IsAdobeMarker(const std::uint8_t* p, std::size_t length) {
  return length >= 5 && std::memcmp(p, "Adobe", 5) == 0;
}

// MCU size and the segment grid the restart interval makes.
bool LayOutSegments(JpegSegmentedScan& scan) {
  int hMax = 1;
  int vMax = 1;
  for (const JpegComponentCoding& c : scan.components) {
    hMax = std::max(hMax, c.horizontalSampling);
    vMax = std::max(vMax, c.verticalSampling);
  }
  // A scan of one component is not interleaved: its MCU is one block.
  const bool single = scan.components.size() == 1;
  scan.mcuWidth = single ? 8 : 8 * hMax;
  scan.mcuHeight = single ? 8 : 8 * vMax;
  // Rounded up: a 1000-pixel width with 16-pixel MCUs gives 63 MCUs, the last partly outside the
  // picture.
  scan.mcusPerRow = (scan.width + scan.mcuWidth - 1) / scan.mcuWidth;
  scan.mcuRows = (scan.height + scan.mcuHeight - 1) / scan.mcuHeight;
  const int interval = scan.restartInterval;
  // Zero means no DRI came before SOS, so there are no restart markers to cut at.
  if (interval <= 0) return false;
  // For example, with 64 MCUs per row, interval 16 gives four 16-MCU segments per row, and
  // interval 128 gives one segment two rows high.
  if (scan.mcusPerRow % interval == 0) {
    scan.segmentWidth = interval;
    scan.segmentHeight = 1;
  } else if (interval % scan.mcusPerRow == 0) {
    scan.segmentWidth = scan.mcusPerRow;
    scan.segmentHeight = interval / scan.mcusPerRow;
  } else {
    return false;  // segments would wrap from one MCU row into the next
  }
  scan.segmentColumns = scan.mcusPerRow / scan.segmentWidth;
  // Rounded up, so with 5 MCU rows and 2-row segments the last row of segments holds a single MCU
  // row.
  scan.segmentRows = (scan.mcuRows + scan.segmentHeight - 1) / scan.segmentHeight;
  return true;
}

// The coded bytes from `start` on: segments ended by RST0..7 in turn, the
// last by EOI at the very end. Stuffed zeros are data; fill bytes or any
// other marker end the parse.
bool ReadSegments(const std::uint8_t* data, std::size_t size, std::size_t start,
                  JpegSegmentedScan& scan) {
  const std::size_t expected = std::size_t(scan.segmentColumns) * std::size_t(scan.segmentRows);
  // Each segment needs at least a data byte and a two-byte marker, so the reservation is capped by
  // what the bytes could hold rather than by the header's claim.
  scan.ClearSegments(std::min(expected, (size - start) / 3 + 1));
  std::size_t segmentStart = start;
  std::size_t pos = start;
  while (true) {
    const void* found = pos < size ? std::memchr(data + pos, 0xFF, size - pos) : nullptr;
    if (found == nullptr) return false;
    const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
    if (at + 1 >= size) return false;
    const std::uint8_t code = data[at + 1];
    // FF 00 is a stuffed data byte, so the search resumes after both bytes.
    if (code == 0x00) {
      pos = at + 2;
      continue;
    }
    // EOI may end only the final segment the grid expects.
    const bool last = scan.SegmentCount() + 1 == expected;
    if (at == segmentStart) return false;  // an empty segment
    if (code == kEOI) {
      if (!last || at + 2 != size) return false;
      scan.AddSegment({segmentStart, at - segmentStart});
      return true;
    }
    // Fill bytes (FF FF), a restart number out of turn and any other marker all fail here.
    if (code != AfterSegment(scan.SegmentCount(), expected)) return false;
    scan.AddSegment({segmentStart, at - segmentStart});
    pos = segmentStart = at + 2;
  }
}

}  // namespace

int JpegSegmentedScan::SegmentRight(int column) const {
  return std::min(width, (column + 1) * segmentWidth * mcuWidth);
}

int JpegSegmentedScan::SegmentBottom(int row) const {
  return std::min(height, (row + 1) * segmentHeight * mcuHeight);
}

JpegByteRange JpegSegmentedScan::Segment(std::size_t k) const {
  // In borrowed mode each range is rebuilt from the ends. For example, headerSize 600 and ends
  // 5000, 9000 give segment 1 at offset 5002 with size 3998.
  if (segmentEnds_ == nullptr) return segments_[k];
  const auto end = [this](std::size_t i) {
    return std::size_t(platform::LoadLittleEndian32(segmentEnds_ + 4 * i));
  };
  const std::size_t start = k == 0 ? headerSize : end(k - 1) + 2;
  return {start, end(k) - start};
}

std::size_t JpegSegmentedScan::SegmentCount() const {
  return segmentEnds_ != nullptr ? segmentEndCount_ : segments_.size();
}

void JpegSegmentedScan::ClearSegments(std::size_t expected) {
  segments_.clear();
  segments_.reserve(expected);
  segmentEnds_ = nullptr;
  segmentEndCount_ = 0;
}

// The ends are not copied; segments_ is emptied so that only one source is in use.
void JpegSegmentedScan::BorrowSegmentEnds(const std::uint8_t* ends, std::size_t count) {
  segments_.clear();
  segmentEnds_ = ends;
  segmentEndCount_ = count;
}

bool ParseJpegSegmentHeaders(const std::uint8_t* data, std::size_t size, JpegSegmentedScan& scan) {
  scan = JpegSegmentedScan{};
  if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != kSOI) return false;
  Headers headers;
  std::size_t pos = 2;
  while (true) {
    // pos grows only by lengths already checked to fit, so size - pos cannot wrap.
    if (size - pos < 4 || data[pos] != 0xFF) return false;
    const std::uint8_t code = data[pos + 1];
    // The length counts its own two bytes but not FF and the code, hence the size - pos - 2 check
    // and a body of length - 2 bytes.
    const std::size_t length = Read16(data + pos + 2);
    if (length < 2 || size - pos - 2 < length) return false;
    const std::uint8_t* body = data + pos + 4;
    const std::size_t bodyLength = length - 2;
    bool ok = true;
    if (code == kDQT) {
      ok = ReadQuantTables(body, bodyLength, headers);
    } else if (code == kDHT) {
      ok = ReadHuffmanTables(body, bodyLength, headers);
    } else if (code == kDRI) {
      ok = bodyLength == 2;
      if (ok) scan.restartInterval = Read16(body);
    } else if (code == kSOF0) {
      // pos + 5 skips FF, the code, the two length bytes and the precision byte, landing on the
      // big-endian height that the splice code rewrites.
      scan.frameSizeOffset = pos + 5;
      ok = ReadFrame(body, bodyLength, headers, scan);
    } else if (code == kSOS) {
      // The interval and frame size must be known by now, so a DRI or SOF0 placed after SOS is not
      // used.
      if (!ReadScanHeader(body, bodyLength, headers, scan) || !LayOutSegments(scan)) return false;
      scan.headerSize = pos + 2 + length;
      return true;
    } else if (code == kAPP14) {
      // Adobe's marker may declare the components RGB rather than YCbCr.
      ok = !IsAdobeMarker(body, bodyLength);
    } else if (!(code >= kAPP0 && code <= kAPP15) && code != kCOM) {
      ok = false;  // another frame type, arithmetic coding, DNL, fill bytes...
    }
    if (!ok) return false;
    pos += 2 + length;
  }
}

bool ParseJpegSegments(const std::uint8_t* data, std::size_t size, JpegSegmentedScan& scan) {
  return ParseJpegSegmentHeaders(data, size, scan) &&
         ReadSegments(data, size, scan.headerSize, scan);
}

bool SameJpegCoding(const JpegSegmentedScan& a, const JpegSegmentedScan& b) {
  // Sizes are not compared, so a cut block and the whole picture can share coding.
  return a.restartInterval == b.restartInterval && a.components == b.components;
}

}  // namespace marrowby
