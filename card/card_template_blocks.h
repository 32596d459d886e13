#pragma once
// What every coded card of one template reuses, kept by the engine: for
// each segment a card has re-coded, the template's decoded pixels (the
// ground its texts are painted on) and the coefficients the card encoder
// gives those pixels (what an MCU the ink leaves alone is coded from, with
// no DCT). Segments are kept as cards first reach them, so a fresh engine
// decodes no more than the first card needs, and only segments under a
// row's area are ever kept (a few hundred of the 2025).
//
// The card stream's headers are the ones the card encoder writes at quality
// 100 with the template's restart interval; the template is refused when
// its tables or sampling differ from them (the plain path then paints).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "card/card_template.h"
#include "imaging/jpeg_forward_dct.h"
#include "imaging/jpeg_huffman_encoder.h"
#include "imaging/jpeg_splice.h"

namespace marrowby {

struct KeptSegment {
  std::vector<std::uint8_t> pixels;  // B, G, R, X rows of the segment, no padding
  std::vector<JpegBlock> blocks;     // MCU by MCU across the rows, a block per component
  // The blocks Huffman-coded as one run (JpegHuffmanEncoder::StartBits),
  // and where each MCU's bits start, then where they end: a run of MCUs
  // the ink leaves alone is copied from here, bits and all.
  std::vector<std::uint32_t> bits;
  std::vector<std::uint32_t> mcuBits;
};

class CardTemplateBlocks {
 public:
  explicit CardTemplateBlocks(CardTemplate card);
  CardTemplateBlocks(const CardTemplateBlocks&) = delete;
  CardTemplateBlocks& operator=(const CardTemplateBlocks&) = delete;

  const CardTemplate& Template() const { return card_; }
  // The template is a segmented scan coded as the card encoder codes at
  // quality 100, with MCUs of 8 x 8 pixels: cards can be coded from it.
  bool Coded() const { return coded_; }
  // The card's headers, SOI to the scan's header, sized as the template.
  const std::vector<std::uint8_t>& Headers() const { return headers_; }
  const JpegHuffmanEncoder& Encoder() const { return encoder_; }
  const JpegQuantizer& Quantizer(std::size_t component) const { return quantizers_[component]; }

  // Keeps every segment of `box` not kept yet (decoding the box at once);
  // false when it does not decode cleanly.
  bool Keep(const JpegSegmentBox& box);
  // Segment k, or null when it is not kept.
  const KeptSegment* Segment(std::size_t k) const { return kept_[k].get(); }
  // Pixel size of a segment.
  int SegmentWidth() const { return card_.scan.segmentWidth * card_.scan.mcuWidth; }
  int SegmentHeight() const { return card_.scan.segmentHeight * card_.scan.mcuHeight; }
  // Whether a card was made from the template yet: the engine makes the
  // first without keeping anything (card_pieces_encoded_whole.h).
  bool MadeACard() const { return madeACard_; }
  void CountCard() { madeACard_ = true; }
  // What the kept segments hold, in bytes.
  std::size_t KeptBytes() const;

 private:
  CardTemplate card_;
  bool coded_ = false;
  bool madeACard_ = false;
  std::vector<std::uint8_t> headers_;
  JpegHuffmanEncoder encoder_;
  std::vector<JpegQuantizer> quantizers_;
  std::vector<std::unique_ptr<KeptSegment>> kept_;
  std::vector<std::uint8_t> cut_;  // a box's stream, its room kept
};

}  // namespace marrowby
