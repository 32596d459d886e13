/*
 * Keeps a JPEG template's restart segments ready for re-encoding. The constructor enables this
 * only for a segmented 4:4:4 scan whose headers the card encoder reproduces, then prepares the
 * Huffman encoder and one quantizer per component. Keep decodes a box's missing segments and
 * stores, per segment, its pixels, quantized blocks, entropy-coded bits and each MCU's bit offset.
 * Keep indexes kept_, which is sized only when the constructor gets that far.
 */
#include "card/card_template_blocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "card/card_file.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_markers.h"
#include "platform/base/malloc_block.h"

namespace marrowby {
namespace {

// The headers the card encoder writes for this scan's restart interval: a
// segment's worth of black encoded, cut before its first coded byte. Empty
// when that stream is not coded as `scan` is.
std::vector<std::uint8_t> CardHeaders(const JpegSegmentedScan& scan, int segmentWidth,
                                      int segmentHeight) {
  JpegEncoding encoding = CardJpegEncoding(100);
  // The trial stream uses the scan's restart interval so that its headers carry the same value.
  encoding.restartInterval = scan.restartInterval;
  // This buffer is zero-filled; its coded bytes are cut off, so only the headers matter.
  const std::vector<std::uint8_t> black(std::size_t(segmentWidth) * segmentHeight * 4);
  platform::MallocBlock stream;
  JpegSegmentedScan made;
  if (!EncodeJpegBgrx(black.data(), segmentWidth, segmentHeight, encoding, stream) ||
      !ParseJpegSegments(stream.get(), stream.size(), made) || !SameJpegCoding(scan, made)) {
    return {};
  }
  std::vector<std::uint8_t> headers(stream.get(), stream.get() + made.headerSize);
  // The headers came from a one-segment picture, so the frame size is rewritten to the whole
  // scan's.
  jpeg_marker::PutFrameSize(headers.data() + made.frameSizeOffset, scan.width, scan.height);
  return headers;
}

bool IsFullChroma(const JpegSegmentedScan& scan) {
  // Three components in an 8 x 8 MCU means no subsampling, as ForwardDctMcu444 below assumes, and
  // dimensions that are multiples of 8 mean no partial blocks at the edges.
  return scan.mcuWidth == 8 && scan.mcuHeight == 8 && scan.components.size() == 3 &&
         scan.width % 8 == 0 && scan.height % 8 == 0;
}

}  // namespace

CardTemplateBlocks::CardTemplateBlocks(CardTemplate card) : card_(std::move(card)) {
  const JpegSegmentedScan& scan = card_.scan;
  if (!card_.segmented || !IsFullChroma(scan)) return;
  headers_ = CardHeaders(scan, SegmentWidth(), SegmentHeight());
  if (headers_.empty() || !encoder_.Prepare(scan.components)) return;
  for (const JpegComponentCoding& component : scan.components) {
    quantizers_.push_back(MakeJpegQuantizer(component.quantTable));
  }
  // There is one slot per segment, and each stays empty until Keep fills it.
  kept_.resize(scan.SegmentCount());
  coded_ = true;
}

bool CardTemplateBlocks::Keep(const JpegSegmentBox& box) {
  const JpegSegmentedScan& scan = card_.scan;
  const auto index = [&](int row, int column) {
    return std::size_t(row) * scan.segmentColumns + column;
  };
  // A box whose segments are all kept already costs no decode.
  bool missing = false;
  for (int row = box.top; row < box.bottom && !missing; ++row) {
    for (int column = box.left; column < box.right; ++column) missing |= !kept_[index(row, column)];
  }
  if (!missing) return true;

  const platform::RECT pixels = JpegSegmentPixels(scan, box);
  const int width = pixels.right - pixels.left;
  const int height = pixels.bottom - pixels.top;
  const std::size_t stride = std::size_t(width) * 4;
  CutJpegSegments(card_.bytes, scan, box, cut_);
  platform::MallocBlock decoded = platform::MallocBlock::Allocate(stride * height);
  if (decoded.empty() ||
      !DecodeJpegPiece(cut_.data(), static_cast<std::uint32_t>(cut_.size()), width, height,
                       decoded.get())) {
    return false;
  }
  const int segmentWidth = SegmentWidth();
  const int segmentHeight = SegmentHeight();
  const std::size_t segmentStride = std::size_t(segmentWidth) * 4;
  std::array<JpegDctBlock, 3> dct;
  // This is a copy, so each call starts from the prepared state and encoder_ is left untouched.
  JpegHuffmanEncoder encoder = encoder_;
  for (int row = box.top; row < box.bottom; ++row) {
    for (int column = box.left; column < box.right; ++column) {
      std::unique_ptr<KeptSegment>& slot = kept_[index(row, column)];
      // The whole box is decoded, but segments that are already kept are left as they were.
      if (slot) continue;
      auto kept = std::make_unique<KeptSegment>();
      kept->pixels.resize(segmentStride * segmentHeight);
      const std::uint8_t* from = decoded.get() + std::size_t(row - box.top) * segmentHeight * stride +
                                 std::size_t(column - box.left) * segmentStride;
      for (int y = 0; y < segmentHeight; ++y) {
        std::memcpy(kept->pixels.data() + y * segmentStride, from + y * stride, segmentStride);
      }
      // There are three blocks per 8 x 8 MCU, one per component: a 64 x 16 segment holds 16 MCUs,
      // so 48 blocks.
      kept->blocks.resize(std::size_t(segmentWidth / 8) * (segmentHeight / 8) * 3);
      JpegBlock* out = kept->blocks.data();
      encoder.StartBits(kept->bits);
      for (int y = 0; y < segmentHeight; y += 8) {
        for (int x = 0; x < segmentWidth; x += 8, out += 3) {
          ForwardDctMcu444(kept->pixels.data() + y * segmentStride + x * 4, segmentStride, dct);
          for (std::size_t c = 0; c < 3; ++c) QuantizeJpegBlock(dct[c], quantizers_[c], out[c]);
          // Offsets are taken before each MCU and once after the last, so n MCUs give n + 1
          // entries and MCU i spans mcuBits[i] to mcuBits[i + 1].
          kept->mcuBits.push_back(static_cast<std::uint32_t>(encoder.BitsWritten()));
          encoder.Mcu(out);
        }
      }
      kept->mcuBits.push_back(static_cast<std::uint32_t>(encoder.BitsWritten()));
      encoder.FinishBits();
      slot = std::move(kept);
    }
  }
  return true;
}

std::size_t CardTemplateBlocks::KeptBytes() const {
  std::size_t bytes = 0;
  for (const auto& kept : kept_) {
    // Counts element sizes, not capacity, with bits counted as 32-bit words.
    if (kept) {
      bytes += kept->pixels.size() + kept->blocks.size() * sizeof(JpegBlock) +
               (kept->bits.size() + kept->mcuBits.size()) * sizeof(std::uint32_t);
    }
  }
  return bytes;
}

}  // namespace marrowby
