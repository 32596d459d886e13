#include "card/card_coded_composer.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "card/card_coded_pieces.h"
#include "card/card_composer.h"
#include "imaging/jpeg_markers.h"
#include "platform/base/malloc_block.h"

namespace marrowby {
namespace {

// Where a re-coded segment's bytes lie in the card's block, its marker
// included.
struct Recoded {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// Copies the kept pixels of the piece's segments into the top left of
// `scratch`, which holds the piece. Drawing beyond the piece in a larger
// scratch changes nothing in it: every pixel drawn depends on itself alone.
void LayKeptPixels(const CardTemplateBlocks& blocks, const JpegSegmentBox& box, IImage& scratch) {
  const JpegSegmentedScan& scan = blocks.Template().scan;
  const std::size_t stride = std::size_t(scratch.GetWidth()) * 4;
  const std::size_t segmentStride = std::size_t(blocks.SegmentWidth()) * 4;
  for (int row = box.top; row < box.bottom; ++row) {
    for (int column = box.left; column < box.right; ++column) {
      const KeptSegment* kept = blocks.Segment(std::size_t(row) * scan.segmentColumns + column);
      std::uint8_t* to = scratch.GetBits() +
                         std::size_t(row - box.top) * blocks.SegmentHeight() * stride +
                         std::size_t(column - box.left) * segmentStride;
      for (int y = 0; y < blocks.SegmentHeight(); ++y) {
        std::memcpy(to + y * stride, kept->pixels.data() + y * segmentStride, segmentStride);
      }
    }
  }
}

// The scratch image at least as large as every piece, made anew only when
// a piece outgrows it: a new one costs fresh pages.
bool FitScratch(const JpegSegmentedScan& scan, const std::vector<CodedPiece>& pieces,
                IImage& scratch) {
  int width = 0;
  int height = 0;
  for (const CodedPiece& piece : pieces) {
    const platform::RECT pixels = JpegSegmentPixels(scan, piece.box);
    width = std::max(width, int(pixels.right - pixels.left));
    height = std::max(height, int(pixels.bottom - pixels.top));
  }
  if (scratch.GetBits() != nullptr && scratch.GetWidth() >= width && scratch.GetHeight() >= height) {
    return true;
  }
  return scratch.Create(std::max(width, scratch.GetWidth()), std::max(height, scratch.GetHeight()),
                        32, nullptr);
}

bool SameMcu(const std::uint8_t* a, std::size_t aStride, const std::uint8_t* b,
             std::size_t bStride) {
  for (int y = 0; y < 8; ++y) {
    if (std::memcmp(a + y * aStride, b + y * bStride, 32) != 0) return false;
  }
  return true;
}

// Codes segment k from the painted piece. An MCU the ink changed goes
// through the DCT; a run of MCUs it left as they were is copied from the
// kept bits, but for the first after a changed one, whose DC is predicted
// from that one's and so is coded again from its kept coefficients.
// Returns the end of its bytes.
std::uint8_t* CodeSegment(CardTemplateBlocks& blocks, JpegHuffmanEncoder& encoder,
                          const std::uint8_t* painted, std::size_t stride, std::size_t k,
                          std::uint8_t* out) {
  const KeptSegment& kept = *blocks.Segment(k);
  const std::size_t keptStride = std::size_t(blocks.SegmentWidth()) * 4;
  const int across = blocks.SegmentWidth() / 8;
  const int mcus = across * (blocks.SegmentHeight() / 8);
  const auto offset = [&](int m, std::size_t rowStride) {
    return std::size_t(m / across) * 8 * rowStride + std::size_t(m % across) * 32;
  };
  const auto changed = [&](int m) {
    return !SameMcu(painted + offset(m, stride), stride,
                    kept.pixels.data() + offset(m, keptStride), keptStride);
  };
  std::array<JpegDctBlock, 3> dct;
  std::array<JpegBlock, 3> fresh;
  encoder.Start(out);
  bool afterChanged = false;
  for (int m = 0; m < mcus;) {
    if (changed(m)) {
      ForwardDctMcu444(painted + offset(m, stride), stride, dct);
      for (std::size_t c = 0; c < 3; ++c) QuantizeJpegBlock(dct[c], blocks.Quantizer(c), fresh[c]);
      encoder.Mcu(fresh.data());
      afterChanged = true;
      ++m;
      continue;
    }
    if (afterChanged) {
      encoder.Mcu(&kept.blocks[std::size_t(m) * 3]);
      afterChanged = false;
      ++m;
      continue;
    }
    int end = m + 1;
    while (end < mcus && !changed(end)) ++end;
    encoder.CopyBits(kept.bits.data(), kept.mcuBits[std::size_t(m)], kept.mcuBits[std::size_t(end)]);
    encoder.PredictFrom(&kept.blocks[std::size_t(end - 1) * 3]);
    m = end;
  }
  return encoder.Finish();
}

}  // namespace

bool ComposeCodedCard(const CardPlan& plan, CardTemplateBlocks& blocks, int quality,
                      IRender& renderer, IImage& scratch, CardJpeg& jpeg) {
  jpeg.Reset();
  if (quality != 100 || !blocks.Coded()) return false;
  const CardTemplate& card = blocks.Template();
  const JpegSegmentedScan& scan = card.scan;
  const std::vector<FittedRow> rows = FitRows(plan, renderer);
  const std::vector<CodedPiece> pieces = PiecesUnderTexts(rows, scan);
  const std::vector<int> source = SegmentSources(scan, pieces);
  const std::size_t count = source.size();

  // One block holds the headers and every re-coded segment: room for the
  // worst each block can take, of which only what is written is touched.
  std::size_t recodedCount = 0;
  for (const int s : source) recodedCount += s >= 0 ? 1 : 0;
  const std::size_t blocksPerSegment =
      std::size_t(scan.segmentWidth) * scan.segmentHeight * scan.components.size();
  const std::vector<std::uint8_t>& headers = blocks.Headers();
  platform::MallocBlock coded = platform::MallocBlock::Allocate(
      headers.size() + recodedCount * (blocksPerSegment * JpegHuffmanEncoder::kMaxBytesPerBlock + 2));
  if (coded.empty()) return false;
  std::memcpy(coded.get(), headers.data(), headers.size());
  std::uint8_t* out = coded.get() + headers.size();

  std::vector<Recoded> recoded(count);
  JpegHuffmanEncoder encoder = blocks.Encoder();
  if (!pieces.empty() && !FitScratch(scan, pieces, scratch)) return false;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const CodedPiece& piece = pieces[p];
    if (!blocks.Keep(piece.box)) return false;
    LayKeptPixels(blocks, piece.box, scratch);
    const platform::RECT pixels = JpegSegmentPixels(scan, piece.box);
    {
      const ScopedImageBinding binding(renderer, &scratch);
      for (const FittedRow* row : piece.rows) {
        PaintFittedCardRow(renderer, *row->item, row->text, row->fit, -pixels.left, -pixels.top);
      }
    }
    const std::size_t stride = std::size_t(scratch.GetWidth()) * 4;
    for (int row = piece.box.top; row < piece.box.bottom; ++row) {
      for (int column = piece.box.left; column < piece.box.right; ++column) {
        const std::size_t k = std::size_t(row) * scan.segmentColumns + column;
        if (source[k] != static_cast<int>(p)) continue;
        const std::uint8_t* painted = scratch.GetBits() +
                                      std::size_t(row - piece.box.top) * blocks.SegmentHeight() * stride +
                                      std::size_t(column - piece.box.left) * blocks.SegmentWidth() * 4;
        std::uint8_t* start = out;
        out = CodeSegment(blocks, encoder, painted, stride, k, out);
        const std::uint8_t* marker = jpeg_marker::MarkerBytes(jpeg_marker::AfterSegment(k, count));
        *out++ = marker[0];
        *out++ = marker[1];
        recoded[k] = {std::size_t(start - coded.get()), std::size_t(out - start)};
      }
    }
  }

  jpeg.Append(coded.get(), headers.size());
  for (std::size_t k = 0; k < count;) {
    if (source[k] >= 0) {
      jpeg.Append(coded.get() + recoded[k].offset, recoded[k].size);
      ++k;
      continue;
    }
    // A run of the template's segments goes as it stands, with the marker
    // after its last one: they keep their places, so the numbers are right.
    std::size_t end = k + 1;
    while (end < count && source[end] < 0) ++end;
    const std::size_t from = scan.Segment(k).offset;
    const JpegByteRange last = scan.Segment(end - 1);
    jpeg.Append(card.bytes + from, last.offset + last.size + 2 - from);
    k = end;
  }
  jpeg.Own(std::move(coded));
  return true;
}

}  // namespace marrowby
