#pragma once
// Where a coded card differs from its template: the mode's rows fitted to
// their texts, the pieces of segments their ink can reach (rows that share
// a segment share a piece, so overlapping texts are drawn in order), each
// cut into bands of segment rows its texts reach across the same columns,
// and which piece each segment of the card comes from.
#include <string>
#include <vector>

#include "card/card_layout.h"
#include "card/card_request.h"
#include "card/card_row_fit.h"
#include "imaging/jpeg_segments.h"
#include "imaging/jpeg_splice.h"
#include "render/render_gdi.h"

namespace marrowby {

// A row of the mode with a text to draw, and how it fits the row. Its
// reach (the rectangle and what the ink hangs below it) decides the
// segments it needs.
struct FittedRow {
  const CardTextItem* item;
  std::u16string text;
  CardRowFit fit;
};

// The mode's rows that draw something, in drawing order.
std::vector<FittedRow> FitRows(const CardPlan& plan, IRender& renderer);

// Segments of the picture painted together, and the rows drawn into them in
// drawing order.
struct CodedPiece {
  JpegSegmentBox box;
  std::vector<const FittedRow*> rows;
};

// The bands under the rows' texts: no two share a segment, and a band holds
// only segment rows some text of it reaches.
std::vector<CodedPiece> PiecesUnderTexts(const std::vector<FittedRow>& rows,
                                         const JpegSegmentedScan& scan);

// For each segment of the card, the piece that replaces it (one whose text
// reaches it), or -1 for the template's bytes.
std::vector<int> SegmentSources(const JpegSegmentedScan& scan,
                                const std::vector<CodedPiece>& pieces);

}  // namespace marrowby
