/*
 * Builds a preview by composing the full-size card through ComposeCard and scaling its bitmap into
 * a new image of the size CardPreviewSize picks. The preview is therefore drawn from the same
 * pixels a save would write.
 */
#include "app/card_preview.h"

#include <algorithm>

#include "app/card_composer.h"
#include "app/card_layout.h"

namespace marrowby {

platform::SIZE CardPreviewSize(int boxWidth, int boxHeight) {
  if (boxWidth <= 0 || boxHeight <= 0) return {};
  // Width-bound when the box is wider than the card's shape, else height-bound.
  const long long byWidth = static_cast<long long>(boxWidth) * kCardHeight;
  const long long byHeight = static_cast<long long>(boxHeight) * kCardWidth;
  if (byWidth <= byHeight) {
    // The floor of 1 keeps a very thin box from giving a zero side.
    return {boxWidth, static_cast<platform::LONG>(std::max<long long>(1, byWidth / kCardWidth))};
  }
  return {static_cast<platform::LONG>(std::max<long long>(1, byHeight / kCardHeight)), boxHeight};
}

std::unique_ptr<IImage> ComposeCardPreview(const CardPlan& plan, platform::HMODULE module,
                                           int boxWidth, int boxHeight) {
  const platform::SIZE size = CardPreviewSize(boxWidth, boxHeight);
  // CardPreviewSize returns an empty size for a box with no area, and then no card is composed.
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  const std::unique_ptr<IImage> card = ComposeCard(plan, module);
  if (!card) return nullptr;
  std::unique_ptr<IImage> preview(CreateImage());
  if (!preview || !preview->CreateFromBitmap(card->GetBitmap(), size.cx, size.cy)) return nullptr;
  return preview;
}

}  // namespace marrowby
