#pragma once
// The coded card as it was first made, kept for the tests as the reference
// the engine's card must equal byte for byte: each piece under the texts
// cut out of the template, decoded, painted, encoded whole by libjpeg-turbo
// with the card's settings, and its segments that a text reaches spliced in.
#include "card/card_file.h"
#include "card/card_request.h"
#include "platform/resources/resources.h"

namespace marrowby::test {

// False where that way refused the template (quality other than 100 on the
// templates we make, damage).
bool ReferenceCodedCard(const CardPlan& plan, platform::HMODULE module, int quality,
                        CardJpeg& jpeg);

}  // namespace marrowby::test
