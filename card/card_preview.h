#pragma once
// A card shown before it is saved: painted at full size as it will be
// written, then averaged down to fit a box (CardEngine::MakePreview).
#include "imaging/image.h"
#include "platform/base/win_types.h"

namespace marrowby {

// The largest size of the card's shape (16:9) that fits width x height.
platform::SIZE CardPreviewSize(int boxWidth, int boxHeight);

// The painted card averaged down to `size` into `preview`
// (imaging/area_average): by whole blocks when the card's size is a whole
// multiple of it, else weighing each pixel by its share; the area average a
// halftone stretch gives, in a few milliseconds instead of a general
// resampler's tens.
bool ShrinkCardForPreview(const IImage& card, platform::SIZE size, IImage& preview);

}  // namespace marrowby
