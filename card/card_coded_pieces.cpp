#include "card/card_coded_pieces.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "card/card_covered_areas.h"
#include "platform/base/rect.h"

namespace marrowby {
namespace {

using SegmentBox = JpegSegmentBox;

// The segments a row's text may touch (its reach: descents hang below its
// rectangle), cut to the picture; none when that is off the picture.
std::optional<SegmentBox> SegmentsUnder(const FittedRow& row, const JpegSegmentedScan& scan) {
  const int segmentWidth = scan.segmentWidth * scan.mcuWidth;
  const int segmentHeight = scan.segmentHeight * scan.mcuHeight;
  const platform::RECT& r = row.fit.reach;
  const int left = std::max(0, r.left);
  const int top = std::max(0, r.top);
  const int right = std::min(scan.width, r.right);
  const int bottom = std::min(scan.height, r.bottom);
  if (left >= right || top >= bottom) return std::nullopt;
  return SegmentBox{left / segmentWidth, top / segmentHeight, (right - 1) / segmentWidth + 1,
                    (bottom - 1) / segmentHeight + 1};
}

// A piece cut into bands of segment rows that its texts reach across the
// same columns: the bounding box of texts of different widths holds
// segments none of them reaches (a squad card's name rows: 25 of 85), which
// would be decoded and encoded for nothing. Each band draws the piece's
// rows that reach it, in the piece's order; a band's pixels are the
// piece's, as every draw is clipped to its row and placed in whole pixels.
void CutIntoBands(const JpegSegmentedScan& scan, const CodedPiece& piece, std::vector<CodedPiece>& bands) {
  std::vector<SegmentBox> boxes;
  for (const FittedRow* row : piece.rows) boxes.push_back(*SegmentsUnder(*row, scan));
  for (int top = piece.box.top; top < piece.box.bottom;) {
    const auto reach = [&](int segmentRow) {
      SegmentBox columns{piece.box.right, segmentRow, piece.box.left, segmentRow + 1};
      for (const SegmentBox& b : boxes) {
        if (b.top > segmentRow || b.bottom <= segmentRow) continue;
        columns.left = std::min(columns.left, b.left);
        columns.right = std::max(columns.right, b.right);
      }
      return columns;
    };
    SegmentBox band = reach(top);
    int bottom = top + 1;
    while (bottom < piece.box.bottom) {
      const SegmentBox next = reach(bottom);
      if (next.left != band.left || next.right != band.right) break;
      ++bottom;
    }
    band.bottom = bottom;
    top = bottom;
    if (band.left >= band.right) continue;  // rows between texts
    CodedPiece cut{band, {}};
    for (std::size_t k = 0; k < piece.rows.size(); ++k)
      if (platform::Intersects(boxes[k], band)) cut.rows.push_back(piece.rows[k]);
    bands.push_back(std::move(cut));
  }
}

}  // namespace

// The mode's rows that draw something, in drawing order.
std::vector<FittedRow> FitRows(const CardPlan& plan, IRender& renderer) {
  std::vector<FittedRow> rows;
  for (const CardTextItem* item : CardRowsForMode(plan.mode)) {
    std::u16string text = CardTextFor(plan, item->text);
    if (text.empty()) continue;
    const CardRowFit fit = FitCardRow(renderer, *item, text);
    rows.push_back({item, std::move(text), fit});
  }
  return rows;
}

// The pieces under the rows' texts, merged until no two share a segment;
// rows keep drawing order.
std::vector<CodedPiece> PiecesUnderTexts(const std::vector<FittedRow>& rows,
                                    const JpegSegmentedScan& scan) {
  std::vector<CoveredArea> covered;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (const auto box = SegmentsUnder(rows[k], scan)) covered.push_back({*box, {k}});
  }
  std::vector<CodedPiece> bands;
  for (const CoveredArea& area : MergeCoveredAreas(std::move(covered))) {
    CodedPiece piece{area.box, {}};
    for (const std::size_t k : area.rows) piece.rows.push_back(&rows[k]);
    CutIntoBands(scan, piece, bands);
  }
  return bands;
}

// Where each segment of the card comes from: the piece that replaces it
// (one that a text of the piece reaches), or -1 for the template's bytes.
std::vector<int> SegmentSources(const JpegSegmentedScan& scan, const std::vector<CodedPiece>& pieces) {
  std::vector<int> source(scan.SegmentCount(), -1);
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const SegmentBox& box = pieces[p].box;
    for (int row = box.top; row < box.bottom; ++row) {
      for (int column = box.left; column < box.right; ++column) {
        const int l = scan.SegmentLeft(column), t = scan.SegmentTop(row);
        const int r = scan.SegmentRight(column), b = scan.SegmentBottom(row);
        for (const FittedRow* text : pieces[p].rows) {
          if (platform::Intersects(text->fit.reach, platform::RECT{l, t, r, b})) {
            source[std::size_t(row) * scan.segmentColumns + column] = static_cast<int>(p);
          }
        }
      }
    }
  }
  return source;
}


}  // namespace marrowby
