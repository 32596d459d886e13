#pragma once
// A card shown before it is saved: composed at full size as it will be
// written, then area-averaged down to fit a box.
#include <memory>

#include "app/card_request.h"
#include "imaging/image.h"
#include "platform/resources/resources.h"

namespace marrowby {

// The largest size of the card's shape (16:9) that fits width x height.
platform::SIZE CardPreviewSize(int boxWidth, int boxHeight);

// Null when the card cannot be made or the box is empty.
std::unique_ptr<IImage> ComposeCardPreview(const CardPlan& plan, platform::HMODULE module,
                                           int boxWidth, int boxHeight);

}  // namespace marrowby
