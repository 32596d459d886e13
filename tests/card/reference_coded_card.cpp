/*
 * Builds the reference coded card. It clears the output, makes a fresh GDI renderer, registers the
 * module's card fonts, and composes the JPEG from the plan's template piece by piece. It returns
 * false when no renderer can be made.
 */
#include "reference_coded_card.h"

#include <memory>

#include "card/card_fonts.h"
#include "card/card_pieces_encoded_whole.h"
#include "card/card_template.h"
#include "render/render_gdi.h"

namespace marrowby::test {

bool ReferenceCodedCard(const CardPlan& plan, platform::HMODULE module, int quality,
                        CardJpeg& jpeg) {
  jpeg.Reset();
  const std::unique_ptr<IRender, RenderReleaser> renderer(CreateRenderGDI());
  if (!renderer) return false;
  // Held until the function returns, so the fonts stay registered while the card is composed.
  const CardFontRegistrations fonts = RegisterCardFonts(module);
  return ComposeCodedCardFromPieces(plan, LoadCardTemplate(module, plan.templateId), quality,
                                    *renderer, jpeg);
}

}  // namespace marrowby::test
