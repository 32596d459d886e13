#include "card/card_coded_composer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "card/card_composer.h"
#include "card/card_fonts.h"
#include "card/card_layout.h"
#include "card/card_template.h"
#include "imaging/jpeg_segment_layout.h"
#include "imaging/jpeg_segments.h"

namespace marrowby {
namespace {

constexpr std::uint8_t kRST0 = 0xD0;
constexpr std::uint8_t kEOI = 0xD9;

// A block of segments: columns [left, right), rows [top, bottom).
struct SegmentBox {
  int left;
  int top;
  int right;
  int bottom;
};

bool Overlap(const SegmentBox& a, const SegmentBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

SegmentBox Union(const SegmentBox& a, const SegmentBox& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool Reaches(const platform::RECT& rect, int left, int top, int right, int bottom) {
  return rect.left < right && left < rect.right && rect.top < bottom && top < rect.bottom;
}

// One piece of the picture decoded, painted and encoded again: the segments
// of `box`, and the rows drawn into it in drawing order. Rows whose
// rectangles share a segment share a piece, so overlapping texts are drawn
// over each other as on the whole canvas.
struct Piece {
  SegmentBox box;
  std::vector<const CardTextItem*> rows;
  MallocBlock jpeg;  // the piece's own stream, with its own restart markers
  std::size_t jpegSize = 0;
  JpegSegmentedScan scan;
};

// The segments a row's text may touch, cut to the picture; none for an
// empty text, which draws nothing.
std::optional<SegmentBox> SegmentsUnder(const CardPlan& plan, const CardTextItem& row,
                                        const JpegSegmentedScan& scan) {
  const int segmentWidth = scan.segmentWidth * scan.mcuWidth;
  const int segmentHeight = scan.segmentHeight * scan.mcuHeight;
  const platform::RECT& r = row.rect;
  const int left = std::max(0, r.left);
  const int top = std::max(0, r.top);
  const int right = std::min(scan.width, r.right);
  const int bottom = std::min(scan.height, r.bottom);
  if (left >= right || top >= bottom || CardTextFor(plan, row.text).empty()) return std::nullopt;
  return SegmentBox{left / segmentWidth, top / segmentHeight, (right - 1) / segmentWidth + 1,
                    (bottom - 1) / segmentHeight + 1};
}

// A piece cut into bands of segment rows that its texts reach across the
// same columns: the bounding box of texts of different widths holds
// segments none of them reaches (a squad card's name rows: 25 of 85), which
// would be decoded and encoded for nothing. Each band draws the piece's
// rows that reach it, in the piece's order; a band's pixels are the
// piece's, as every draw is clipped to its row and placed in whole pixels.
void CutIntoBands(const CardPlan& plan, const JpegSegmentedScan& scan, const Piece& piece,
                  std::vector<Piece>& bands) {
  std::vector<SegmentBox> boxes;
  for (const CardTextItem* row : piece.rows) boxes.push_back(*SegmentsUnder(plan, *row, scan));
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
    Piece cut{band, {}, {}, 0, {}};
    for (std::size_t k = 0; k < piece.rows.size(); ++k)
      if (Overlap(boxes[k], band)) cut.rows.push_back(piece.rows[k]);
    bands.push_back(std::move(cut));
  }
}

// The pieces under the plan's texts. Empty texts draw nothing and get none.
std::vector<Piece> PiecesUnderTexts(const CardPlan& plan, const JpegSegmentedScan& scan) {
  std::vector<Piece> pieces;
  for (const CardTextItem* row : CardRowsForMode(plan.mode)) {
    if (const auto box = SegmentsUnder(plan, *row, scan)) pieces.push_back(Piece{*box, {row}, {}, 0, {}});
  }
  // Merge until no two pieces share a segment; rows keep drawing order.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < pieces.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < pieces.size() && !merged; ++j) {
        if (!Overlap(pieces[i].box, pieces[j].box)) continue;
        pieces[i].box = Union(pieces[i].box, pieces[j].box);
        pieces[i].rows.insert(pieces[i].rows.end(), pieces[j].rows.begin(), pieces[j].rows.end());
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
    }
  }
  const auto rows = CardRowsForMode(plan.mode);
  std::vector<Piece> bands;
  for (Piece& piece : pieces) {
    std::sort(piece.rows.begin(), piece.rows.end(), [&](const CardTextItem* a, const CardTextItem* b) {
      return std::find(rows.begin(), rows.end(), a) < std::find(rows.begin(), rows.end(), b);
    });
    CutIntoBands(plan, scan, piece, bands);
  }
  return bands;
}

void PutFrameSize(std::uint8_t* header, std::size_t offset, int width, int height) {
  header[offset] = static_cast<std::uint8_t>(height >> 8);
  header[offset + 1] = static_cast<std::uint8_t>(height);
  header[offset + 2] = static_cast<std::uint8_t>(width >> 8);
  header[offset + 3] = static_cast<std::uint8_t>(width);
}

// The piece's segments as a stream of their own: the template's headers
// with the piece's size, the segments in order with their restart markers
// numbered afresh, EOI.
std::vector<std::uint8_t> PieceStream(const std::uint8_t* bytes, const JpegSegmentedScan& scan,
                                      const SegmentBox& box, int width, int height) {
  // Sized once: growing by doubling copied the stream over and over.
  std::size_t size = scan.headerSize + 2;
  for (int row = box.top; row < box.bottom; ++row) {
    for (int column = box.left; column < box.right; ++column)
      size += scan.Segment(std::size_t(row) * scan.segmentColumns + column).size + 2;
  }
  std::vector<std::uint8_t> stream;
  stream.reserve(size);
  stream.assign(bytes, bytes + scan.headerSize);
  PutFrameSize(stream.data(), scan.frameSizeOffset, width, height);
  int index = 0;
  for (int row = box.top; row < box.bottom; ++row) {
    for (int column = box.left; column < box.right; ++column) {
      if (index > 0) stream.insert(stream.end(), {0xFF, std::uint8_t(kRST0 + (index - 1) % 8)});
      const JpegByteRange segment = scan.Segment(std::size_t(row) * scan.segmentColumns + column);
      stream.insert(stream.end(), bytes + segment.offset, bytes + segment.offset + segment.size);
      ++index;
    }
  }
  stream.insert(stream.end(), {0xFF, kEOI});
  return stream;
}

// Decodes the piece, paints its rows and encodes it with the card's settings
// and the template's restart interval. False when any step fails or the
// result is not coded exactly as the template.
bool RemakePiece(const CardPlan& plan, const std::uint8_t* bytes, const JpegSegmentedScan& scan,
                 int quality, IRender& renderer, Piece& piece) {
  const int left = scan.SegmentLeft(piece.box.left);
  const int top = scan.SegmentTop(piece.box.top);
  const int width = scan.SegmentRight(piece.box.right - 1) - left;
  const int height = scan.SegmentBottom(piece.box.bottom - 1) - top;
  const std::vector<std::uint8_t> stream = PieceStream(bytes, scan, piece.box, width, height);

  std::unique_ptr<IImage> image(CreateImage());
  if (!image || !image->Create(width, height, 32, nullptr) ||
      !DecodeJpegPiece(stream.data(), static_cast<std::uint32_t>(stream.size()), width, height,
                       image->GetBits())) {
    return false;
  }
  {
    const ScopedImageBinding binding(renderer, image.get());
    for (const CardTextItem* row : piece.rows) PaintCardRow(renderer, plan, *row, -left, -top);
  }

  JpegEncoding encoding = CardJpegEncoding(quality);
  encoding.restartInterval = scan.restartInterval;
  std::uint8_t* block = nullptr;
  unsigned long size = 0;
  if (!EncodeJpegBgrx(image->GetBits(), width, height, encoding, &block, &size)) return false;
  piece.jpeg.reset(block);
  piece.jpegSize = size;
  return ParseJpegSegments(piece.jpeg.get(), piece.jpegSize, piece.scan) &&
         SameJpegCoding(scan, piece.scan) &&
         piece.scan.segmentColumns == piece.box.right - piece.box.left &&
         piece.scan.segmentRows == piece.box.bottom - piece.box.top;
}

// Where each segment of the card comes from: the piece that replaces it
// (one that a text of the piece reaches), or -1 for the template's bytes.
std::vector<int> SegmentSources(const JpegSegmentedScan& scan, const std::vector<Piece>& pieces) {
  std::vector<int> source(scan.SegmentCount(), -1);
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const SegmentBox& box = pieces[p].box;
    for (int row = box.top; row < box.bottom; ++row) {
      for (int column = box.left; column < box.right; ++column) {
        const int l = scan.SegmentLeft(column), t = scan.SegmentTop(row);
        const int r = scan.SegmentRight(column), b = scan.SegmentBottom(row);
        for (const CardTextItem* item : pieces[p].rows) {
          if (Reaches(item->rect, l, t, r, b)) {
            source[std::size_t(row) * scan.segmentColumns + column] = static_cast<int>(p);
          }
        }
      }
    }
  }
  return source;
}

// The markers a card's segments end with: RST0..7, then EOI.
constexpr std::uint8_t kMarkers[] = {0xFF, 0xD0, 0xFF, 0xD1, 0xFF, 0xD2, 0xFF, 0xD3, 0xFF,
                                     0xD4, 0xFF, 0xD5, 0xFF, 0xD6, 0xFF, 0xD7, 0xFF, kEOI};

// The card's stream: the first piece's headers (the card encoder's own, with
// the restart interval) sized as the template, then every segment from its
// source with restart markers in turn, EOI. Nothing is copied but the
// headers: the card's spans lie in the template and in the pieces, which it
// takes over.
bool Splice(const std::uint8_t* bytes, const JpegSegmentedScan& scan, std::vector<Piece>& pieces,
            CardJpeg& jpeg) {
  const std::vector<int> source = SegmentSources(scan, pieces);
  const JpegSegmentedScan& header = pieces.front().scan;
  MallocBlock headers(static_cast<std::uint8_t*>(std::malloc(header.headerSize)));
  if (headers == nullptr) return false;
  std::memcpy(headers.get(), pieces.front().jpeg.get(), header.headerSize);
  PutFrameSize(headers.get(), header.frameSizeOffset, scan.width, scan.height);
  jpeg.Append(headers.get(), header.headerSize);
  jpeg.Own(std::move(headers));

  for (std::size_t k = 0; k < source.size();) {
    if (source[k] < 0) {
      // A run of the template's segments goes as it stands, with the marker
      // after its last one: they keep their places, so the numbers are right.
      std::size_t end = k + 1;
      while (end < source.size() && source[end] < 0) ++end;
      const std::size_t from = scan.Segment(k).offset;
      const JpegByteRange lastOfRun = scan.Segment(end - 1);
      const std::size_t to = lastOfRun.offset + lastOfRun.size + 2;
      jpeg.Append(bytes + from, to - from);
      k = end;
      continue;
    }
    const Piece& piece = pieces[std::size_t(source[k])];
    const int row = static_cast<int>(k) / scan.segmentColumns - piece.box.top;
    const int column = static_cast<int>(k) % scan.segmentColumns - piece.box.left;
    const JpegByteRange& range =
        piece.scan.segments[std::size_t(row) * std::size_t(piece.box.right - piece.box.left) +
                            std::size_t(column)];
    jpeg.Append(piece.jpeg.get() + range.offset, range.size);
    const std::size_t marker = k + 1 < source.size() ? k % 8 : 8;
    jpeg.Append(kMarkers + 2 * marker, 2);
    ++k;
  }
  for (Piece& piece : pieces) jpeg.Own(std::move(piece.jpeg));
  return true;
}

}  // namespace

bool ComposeCodedCard(const CardPlan& plan, platform::HMODULE module, int quality,
                      CardJpeg& jpeg) {
  jpeg.Reset();
  std::uint32_t size = 0;
  const std::uint8_t* bytes = FindJpegTemplate(module, plan.templateId, &size);
  if (bytes == nullptr) return false;
  // The card reads every page of the template (the checks below, then the
  // write): mapping them in one call spares some 30 page faults.
  PrefaultJpegTemplate(bytes, size);
  // The layout stored beside the template spares scanning its coded data;
  // one that does not fit it is ignored.
  std::uint32_t layoutSize = 0;
  const std::uint8_t* layout = FindJpegSegmentLayout(module, plan.templateId, &layoutSize);
  JpegSegmentedScan scan;
  const bool parsed =
      (layout != nullptr && ParseJpegSegmentsWithLayout(bytes, size, layout, layoutSize, scan)) ||
      ParseJpegSegments(bytes, size, scan);
  if (!parsed || scan.width != kCardWidth || scan.height != kCardHeight) return false;
  std::vector<Piece> pieces = PiecesUnderTexts(plan, scan);
  // With no text at all, one untouched piece still checks that the
  // template is coded as the card encoder codes, and gives the headers.
  if (pieces.empty()) pieces.push_back(Piece{{0, 0, 1, 1}, {}, {}, 0, {}});

  std::unique_ptr<IRender, RenderReleaser> renderer(CreateRenderGDI());
  if (!renderer) return false;
  CardFontRegistrations fonts = RegisterCardFonts(module);
  for (Piece& piece : pieces) {
    if (!RemakePiece(plan, bytes, scan, quality, *renderer, piece)) return false;
  }
  fonts.Reset();
  if (Splice(bytes, scan, pieces, jpeg)) return true;
  jpeg.Reset();
  return false;
}

}  // namespace marrowby
