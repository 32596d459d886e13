/*
 * Sizes and shrinks a finished card for display in a box. CardPreviewSize finds the largest 16:9
 * size that fits the box. ShrinkCardForPreview creates the preview image at that size and chooses
 * whole-block averaging when the card divides evenly, otherwise general area averaging.
 */
#include "card/card_preview.h"

#include <algorithm>
#include <cstddef>

#include "card/card_layout.h"
#include "imaging/area_average.h"

namespace marrowby {

platform::SIZE CardPreviewSize(int boxWidth, int boxHeight) {
  // A box with no area gives a zero size, which ShrinkCardForPreview then refuses.
  if (boxWidth <= 0 || boxHeight <= 0) return {};
  // Width-bound when the box is wider than the card's shape, else height-bound.
  const long long byWidth = static_cast<long long>(boxWidth) * kCardHeight;
  const long long byHeight = static_cast<long long>(boxHeight) * kCardWidth;
  if (byWidth <= byHeight) {
    // The max keeps a very flat box at least one pixel high; the same holds for width below.
    return {boxWidth, static_cast<platform::LONG>(std::max<long long>(1, byWidth / kCardWidth))};
  }
  return {static_cast<platform::LONG>(std::max<long long>(1, byHeight / kCardHeight)), boxHeight};
}

bool ShrinkCardForPreview(const IImage& card, platform::SIZE size, IImage& preview) {
  if (size.cx <= 0 || size.cy <= 0 || !preview.Create(size.cx, size.cy, 32, nullptr)) return false;
  const std::size_t stride = static_cast<std::size_t>(card.GetWidth()) * 4;
  const std::size_t targetStride = static_cast<std::size_t>(size.cx) * 4;
  // For example, a 1920x1080 card shrunk to 960x540 divides evenly with a factor of 2 and 540 * 2
  // = 1080, so whole 2x2 blocks are averaged.
  const int factor = card.GetWidth() / size.cx;
  if (card.GetWidth() % size.cx == 0 && size.cy * factor == card.GetHeight()) {
    return AverageBlocks(card.GetBits(), stride, card.GetWidth(), card.GetHeight(), factor,
                         preview.GetBits(), targetStride);
  }
  return AverageArea(card.GetBits(), stride, card.GetWidth(), card.GetHeight(), preview.GetBits(),
                     targetStride, size.cx, size.cy);
}

}  // namespace marrowby
