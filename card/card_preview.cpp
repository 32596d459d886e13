#include "card/card_preview.h"

#include <algorithm>
#include <cstddef>

#include "card/card_layout.h"
#include "imaging/block_average.h"

namespace marrowby {

platform::SIZE CardPreviewSize(int boxWidth, int boxHeight) {
  if (boxWidth <= 0 || boxHeight <= 0) return {};
  // Width-bound when the box is wider than the card's shape, else height-bound.
  const long long byWidth = static_cast<long long>(boxWidth) * kCardHeight;
  const long long byHeight = static_cast<long long>(boxHeight) * kCardWidth;
  if (byWidth <= byHeight) {
    return {boxWidth, static_cast<platform::LONG>(std::max<long long>(1, byWidth / kCardWidth))};
  }
  return {static_cast<platform::LONG>(std::max<long long>(1, byHeight / kCardHeight)), boxHeight};
}

namespace {

bool BoxDownscale(const IImage& source, int factor, IImage& target) {
  if (factor < 1 || factor > 256) return false;
  const int width = source.GetWidth() / factor;
  if (!target.Create(width, source.GetHeight() / factor, 32, nullptr)) return false;
  return AverageBlocks(source.GetBits(), static_cast<std::size_t>(source.GetWidth()) * 4,
                       source.GetWidth(), source.GetHeight(), factor, target.GetBits(),
                       static_cast<std::size_t>(width) * 4);
}

}  // namespace

bool ShrinkCardForPreview(const IImage& card, platform::SIZE size, IImage& preview) {
  if (size.cx <= 0 || size.cy <= 0) return false;
  const int factor = card.GetWidth() / size.cx;
  const bool whole = card.GetWidth() % size.cx == 0 && size.cy * factor == card.GetHeight();
  return whole ? BoxDownscale(card, factor, preview)
               : preview.CreateFromBitmap(card.GetBitmap(), size.cx, size.cy);
}

}  // namespace marrowby
