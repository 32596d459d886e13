#pragma once
// A card made in the coded domain. The template's scan is cut by restart
// markers into segments, each an independent rectangle of MCUs; a card
// copies the coded bytes of every segment that no text reaches, and only the
// pieces under the texts are decoded, painted and encoded again (by
// libjpeg-turbo, with the card's own settings) and spliced in. A card then
// costs about what its texts cost, not what decoding and encoding two
// megapixels cost.
#include "card/card_file.h"
#include "card/card_request.h"
#include "card/card_template.h"
#include "render/render_gdi.h"

namespace marrowby {

// False, with `jpeg` empty, when the template is not in that form: not a
// canvas-sized baseline stream with restart markers tiling the MCU rows,
// coded with other tables or sampling than CardJpegEncoding(quality) writes,
// or with a piece that does not decode cleanly. The caller then makes the
// card from pixels. Nothing else differs: the segments that texts reach
// carry the same pixels as when the whole canvas is painted. The rows are
// drawn with `renderer` in the faces registered by the caller.
bool ComposeCodedCard(const CardPlan& plan, const CardTemplate& card, int quality,
                      IRender& renderer, CardJpeg& jpeg);

}  // namespace marrowby
