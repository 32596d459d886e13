#pragma once
// A card made in the coded domain. The template's scan is cut by restart
// markers into segments, each an independent rectangle of MCUs; a card
// copies the coded bytes of every segment that no text reaches. In a
// segment a text reaches, only the MCUs whose pixels the ink changes go
// through the DCT; the others are coded from the coefficients the engine
// keeps for the template (card_template_blocks.h), and every MCU gets the
// coefficients the card encoder would give the painted pixels, so the card
// is the one a decode, paint and encode of those segments gives, byte for
// byte, at a small part of its cost.
#include "card/card_file.h"
#include "card/card_request.h"
#include "card/card_template_blocks.h"
#include "imaging/image.h"
#include "render/render_gdi.h"

namespace marrowby {

// False, with `jpeg` empty, when the template is not coded as the card
// encoder codes at `quality` (CardTemplateBlocks::Coded; any quality but
// 100), or a piece of it does not decode cleanly: the caller then makes the
// card from pixels. The rows are drawn with `renderer` in the faces
// registered by the caller, into `scratch`, an image reused between cards.
bool ComposeCodedCard(const CardPlan& plan, CardTemplateBlocks& blocks, int quality,
                      IRender& renderer, IImage& scratch, CardJpeg& jpeg);

}  // namespace marrowby
