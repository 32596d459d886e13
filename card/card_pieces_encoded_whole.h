#pragma once
// The coded card the plain way for each piece: the piece's segments cut out
// of the template as a stream of their own, decoded, painted and encoded
// whole by libjpeg-turbo with the card's settings, and the segments a text
// reaches spliced in. It gives the same bytes as ComposeCodedCard
// (card_coded_composer.h) and keeps nothing, so it serves the first card
// of a template in an engine: a one-shot card decodes and encodes only what
// its texts reach, with the library's SIMD, and pays for nothing kept.
#include "card/card_file.h"
#include "card/card_request.h"
#include "card/card_template.h"
#include "render/render_gdi.h"

namespace marrowby {

// False, with `jpeg` empty, when the template is not coded as the card
// encoder codes at `quality`, or a piece does not decode cleanly.
bool ComposeCodedCardFromPieces(const CardPlan& plan, const CardTemplate& card, int quality,
                                IRender& renderer, CardJpeg& jpeg);

}  // namespace marrowby
