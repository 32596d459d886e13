/*
 * Makes small JPEG copies of a card, either from a template averaged down by a whole factor or by
 * decoding the finished card smaller. LoadScaledTemplate averages the template into `scaled` once
 * and keeps the full-size pixels of each rectangle a text can reach, with pieces[k] belonging to
 * rectangles[k]. MakeScaledCardByBlocks repaints each rectangle from its piece, averages it back
 * into a copy of `scaled`, then encodes or shrinks it to the asked width.
 */
#include "card/card_scaled_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "card/card_composer.h"
#include "card/card_covered_areas.h"
#include "card/card_layout.h"
#include "imaging/area_average.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_scaled_decode.h"
#include "platform/base/rect.h"

namespace marrowby {
namespace {

constexpr int kQuality = 85;

// For non-negative values, these round to the multiple of step below or above: FloorTo(13, 4) is
// 12 and CeilTo(13, 4) is 16.
int FloorTo(int value, int step) { return value / step * step; }
int CeilTo(int value, int step) { return (value + step - 1) / step * step; }

bool Encode(const std::uint8_t* bgrx, int width, int height, CardJpeg& jpeg) {
  platform::MallocBlock stream;
  if (!EncodeJpegBgrx(bgrx, width, height, JpegEncoding{kQuality}, stream)) return false;
  jpeg.Adopt(std::move(stream));
  return true;
}

// Averaged down to width, then encoded.
bool Shrink(const std::uint8_t* bgrx, int fromWidth, int fromHeight, int width, CardJpeg& jpeg) {
  const int height = ScaledCardHeight(width);
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(width) * height * 4);
  return AverageArea(bgrx, static_cast<std::size_t>(fromWidth) * 4, fromWidth, fromHeight,
                     scaled.data(), static_cast<std::size_t>(width) * 4, width, height) &&
         Encode(scaled.data(), width, height, jpeg);
}

}  // namespace

// Rounds to nearest in 64 bits: width 100 gives (108000 + 960) / 1920 = 56.
int ScaledCardHeight(int width) {
  return std::max(1, static_cast<int>((std::int64_t{width} * kCardHeight + kCardWidth / 2) /
                                      kCardWidth));
}

// Width 480 gives factor 4, which also divides 1080; width 120 gives 16, which does not, so the
// result is 0.
int WholeBlockFactor(int width) {
  if (width <= 0 || kCardWidth % width != 0) return 0;
  const int factor = kCardWidth / width;
  return kCardHeight % factor == 0 ? factor : 0;
}

// Scans from the largest factor down, so the first hit is the narrowest whole-block copy not
// narrower than width: for 500, factors 4 and up give at most 480, so 3 (640 wide) is returned.
int ScaledCardFactor(int width) {
  for (int f = kCardWidth / 2; f >= 2; --f) {
    if (WholeBlockFactor(kCardWidth / f) == f && kCardWidth / f >= width) return f;
  }
  return 0;
}

std::vector<platform::RECT> RepaintedRectangles(int factor) {
  std::vector<CoveredArea> covered;
  for (const CardTextItem& item : CardLayoutTable()) {
    const platform::RECT area = CardRowArea(item);
    // Left and top snap down and right and bottom snap up to whole blocks, clipped to the canvas.
    covered.push_back({{FloorTo(std::max(0, int(area.left)), factor),
                        FloorTo(std::max(0, int(area.top)), factor),
                        std::min(kCardWidth, CeilTo(area.right, factor)),
                        std::min(kCardHeight, CeilTo(area.bottom, factor))},
                       {covered.size()}});
  }
  std::vector<platform::RECT> rects;
  for (const CoveredArea& area : MergeCoveredAreas(std::move(covered))) rects.push_back(area.box);
  return rects;
}

bool LoadScaledTemplate(platform::HMODULE module, int id, int factor, ScaledTemplate& made) {
  if (factor < 2 || kCardWidth % factor != 0 || kCardHeight % factor != 0) return false;
  const std::unique_ptr<IImage> picture(CreateImage());
  if (!picture || !picture->LoadFromResource(module, id, u"PNG") ||
      picture->GetWidth() != kCardWidth || picture->GetHeight() != kCardHeight) {
    return false;
  }
  // made is cleared only after the picture has loaded, so an early failure leaves the caller's
  // template untouched.
  made = ScaledTemplate{};
  made.id = id;
  made.factor = factor;
  const std::size_t stride = std::size_t{kCardWidth} * 4;
  const int width = kCardWidth / factor;
  made.scaled.resize(std::size_t(width) * 4 * (kCardHeight / factor));
  if (!AverageBlocks(picture->GetBits(), stride, kCardWidth, kCardHeight, factor,
                     made.scaled.data(), std::size_t(width) * 4)) {
    return false;
  }
  made.rectangles = RepaintedRectangles(factor);
  // Each piece is the unpainted template under its rectangle, copied row by row from the full-size
  // picture.
  for (const platform::RECT& r : made.rectangles) {
    const std::size_t rowBytes = std::size_t(r.right - r.left) * 4;
    std::vector<std::uint8_t>& piece = made.pieces.emplace_back(rowBytes * (r.bottom - r.top));
    for (int y = r.top; y < r.bottom; ++y) {
      std::memcpy(piece.data() + (y - r.top) * rowBytes,
                  picture->GetBits() + y * stride + std::size_t(r.left) * 4, rowBytes);
    }
  }
  return true;
}

bool MakeScaledCardByBlocks(const CardPlan& plan, const ScaledTemplate& scaled, int width,
                            IRender& renderer, IImage& piece, CardJpeg& jpeg) {
  jpeg.Reset();
  const int factor = scaled.factor;
  if (factor < 2) return false;
  const int blocksWide = kCardWidth / factor;
  const int blocksHigh = kCardHeight / factor;
  if (width < 1 || width > blocksWide) return false;
  // Only the repainted rectangles are overwritten in this copy; everything else stays the averaged
  // template.
  std::vector<std::uint8_t> card = scaled.scaled;
  const auto rows = CardRowsForMode(plan.mode);
  for (std::size_t k = 0; k < scaled.rectangles.size(); ++k) {
    const platform::RECT& r = scaled.rectangles[k];
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // The piece starts from the template's own pixels each time, so no earlier card's text carries
    // over.
    if (!piece.Create(w, h, 32, scaled.pieces[k].data())) return false;
    {
      const ScopedImageBinding binding(renderer, &piece);
      for (const CardTextItem* row : rows) {
        if (platform::Intersects(CardRowArea(*row), r)) {
          // The offsets move the row from canvas coordinates into the piece; rows whose area
          // misses the rectangle are not painted.
          PaintCardRow(renderer, plan, *row, -r.left, -r.top);
        }
      }
    }
    // Because rectangle edges are multiples of factor, the destination is exact: with factor 4, a
    // rectangle at (12, 40) lands at block (3, 10).
    if (!AverageBlocks(piece.GetBits(), std::size_t(w) * 4, w, h, factor,
                       card.data() + (std::size_t(r.top / factor) * blocksWide + r.left / factor) * 4,
                       std::size_t(blocksWide) * 4)) {
      return false;
    }
  }
  if (width == blocksWide) return Encode(card.data(), blocksWide, blocksHigh, jpeg);
  return Shrink(card.data(), blocksWide, blocksHigh, width, jpeg);
}

bool ScaleCardByDecoding(const CardJpeg& full, int width, CardJpeg& jpeg) {
  jpeg.Reset();
  if (width < 1 || width > kCardWidth) return false;
  int decodedWidth = 0;
  int decodedHeight = 0;
  const std::unique_ptr<IImage> decoded(CreateImage());
  if (!decoded) return false;
  // The decoder picks the size; the callback records it and allocates a 32-bit image of that size.
  const bool ok = DecodeJpegScaled(full.pieces(), width, [&](int w, int h) -> std::uint8_t* {
    decodedWidth = w;
    decodedHeight = h;
    return decoded->Create(w, h, 32, nullptr) ? decoded->GetBits() : nullptr;
  });
  if (!ok) return false;
  if (decodedWidth == width && decodedHeight == ScaledCardHeight(width)) {
    return Encode(decoded->GetBits(), decodedWidth, decodedHeight, jpeg);
  }
  return Shrink(decoded->GetBits(), decodedWidth, decodedHeight, width, jpeg);
}

}  // namespace marrowby
