#pragma once
// One card from plan to JPEG stream, the way both front ends make it.
#include "card/card_file.h"
#include "card/card_request.h"
#include "platform/resources/resources.h"

namespace marrowby {

// In the coded domain when the template allows it (app/card_coded_composer.h),
// otherwise from pixels. False only when the card cannot be made or encoded
// at all.
bool MakeCardJpeg(const CardPlan& plan, platform::HMODULE module, int quality,
                  CardJpeg& jpeg);

// From pixels: the template decoded on a second thread while the rows
// already decoded are painted and encoded; the same bytes as ComposeCard
// followed by EncodeCardJpeg, in about the time of the longer of decoding
// and encoding instead of their sum. A template that is not a canvas-sized
// JPEG, or that fails to decode, takes that sequential way, with its
// results.
bool MakeCardJpegFromPixels(const CardPlan& plan, platform::HMODULE module, int quality,
                            CardJpeg& jpeg);

}  // namespace marrowby
