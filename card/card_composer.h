#pragma once
// Paints a card plan onto a fresh 1920x1080 canvas: the template over the
// whole canvas, then the mode's text rows.
#include <memory>

#include "card/card_layout.h"
#include "card/card_request.h"
#include "card/card_row_fit.h"
#include "imaging/image.h"
#include "platform/resources/resources.h"
#include "render/render_gdi.h"

namespace marrowby {

// Draws one row of the plan onto the renderer's bound image: colour set,
// font made (condensed when the text is wider than the row, card_row_fit.h),
// text drawn from the row's top and clipped to its area (CardRowArea) moved
// by (dx, dy), font deleted; an empty text draws nothing. Moved by a piece's
// top-left corner negated, the row lands in a bitmap of that piece of the
// canvas.
void PaintCardRow(IRender& renderer, const CardPlan& plan, const CardTextItem& item, int dx = 0,
                  int dy = 0);

// The same with the row's text and its fit (FitCardRow) already known.
void PaintFittedCardRow(IRender& renderer, const CardTextItem& item, std::u16string_view text,
                        const CardRowFit& fit, int dx = 0, int dy = 0);

// Draws the rows of the plan's mode onto the renderer's bound image, in
// drawing order: colour set before every row, a font made and deleted per
// row, empty texts skipped.
void PaintCardTexts(IRender& renderer, const CardPlan& plan);

// Paints the plan onto `canvas` (kCardWidth x kCardHeight, 32 bpp) with
// `renderer`, in the faces the caller has registered: the template over the
// whole canvas (`decodedTemplate` when given, else decoded from the module),
// then the rows. A template that cannot be decoded leaves the canvas clear,
// neither picture nor text.
void PaintCard(const CardPlan& plan, platform::HMODULE module, IRender& renderer, IImage& canvas,
               const IImage* decodedTemplate = nullptr);

// The painted canvas; null when the canvas, the renderer or the template
// image cannot be made. A template that cannot be decoded leaves the canvas
// unpainted (neither picture nor text) and still returns it. Templates and
// faces come from the module's resources.
std::unique_ptr<IImage> ComposeCard(const CardPlan& plan, platform::HMODULE module);
std::unique_ptr<IImage> ComposeCard(const CardPlan& plan);  // the executable's own resources

}  // namespace marrowby
