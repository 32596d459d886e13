#pragma once
// The coded card each piece encoded whole (card_pieces_encoded_whole.h) in
// an engine of its own: the reference the card from kept coefficients must
// equal byte for byte.
#include "card/card_file.h"
#include "card/card_request.h"
#include "platform/resources/resources.h"

namespace marrowby::test {

bool ReferenceCodedCard(const CardPlan& plan, platform::HMODULE module, int quality,
                        CardJpeg& jpeg);

}  // namespace marrowby::test
