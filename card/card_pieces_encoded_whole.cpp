#include "card/card_pieces_encoded_whole.h"

#include <memory>
#include <vector>

#include "card/card_coded_pieces.h"
#include "card/card_composer.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_splice.h"

namespace marrowby {
namespace {

// Decodes the piece, paints its rows and encodes it with the card's
// settings and the template's restart interval; false when a step fails or
// the piece is not coded as the template is.
bool RemakePiece(const CardTemplate& card, int quality, IRender& renderer, const CodedPiece& piece,
                 std::vector<std::uint8_t>& stream, JpegRemadeBlock& made) {
  const JpegSegmentedScan& scan = card.scan;
  const platform::RECT pixels = JpegSegmentPixels(scan, piece.box);
  const int width = pixels.right - pixels.left;
  const int height = pixels.bottom - pixels.top;
  CutJpegSegments(card.bytes, scan, piece.box, stream);
  std::unique_ptr<IImage> image(CreateImage());
  if (!image || !image->Create(width, height, 32, nullptr) ||
      !DecodeJpegPiece(stream.data(), static_cast<std::uint32_t>(stream.size()), width, height,
                       image->GetBits())) {
    return false;
  }
  {
    const ScopedImageBinding binding(renderer, image.get());
    for (const FittedRow* row : piece.rows) {
      PaintFittedCardRow(renderer, *row->item, row->text, row->fit, -pixels.left, -pixels.top);
    }
  }
  JpegEncoding encoding = CardJpegEncoding(quality);
  encoding.restartInterval = scan.restartInterval;
  made.box = piece.box;
  return EncodeJpegBgrx(image->GetBits(), width, height, encoding, made.stream) &&
         ParseJpegSegments(made.stream.get(), made.stream.size(), made.scan) &&
         SameJpegCoding(scan, made.scan);
}

}  // namespace

bool ComposeCodedCardFromPieces(const CardPlan& plan, const CardTemplate& card, int quality,
                                IRender& renderer, CardJpeg& jpeg) {
  jpeg.Reset();
  if (!card.segmented) return false;
  const std::vector<FittedRow> rows = FitRows(plan, renderer);
  std::vector<CodedPiece> pieces = PiecesUnderTexts(rows, card.scan);
  // With no text at all, one untouched piece still checks that the
  // template is coded as the card encoder codes, and gives the headers.
  if (pieces.empty()) pieces.push_back(CodedPiece{{0, 0, 1, 1}, {}});
  std::vector<JpegRemadeBlock> blocks(pieces.size());
  std::vector<std::uint8_t> stream;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (!RemakePiece(card, quality, renderer, pieces[p], stream, blocks[p])) return false;
  }
  return SpliceJpegSegments(card.bytes, card.scan, SegmentSources(card.scan, pieces), blocks, jpeg);
}

}  // namespace marrowby
