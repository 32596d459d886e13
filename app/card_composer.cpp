/*
 * Composes a card. A 32-bit canvas of the card's size is bound to a GDI renderer, and the template
 * picture from the module's resources is drawn across it. Each text row for the plan's mode is
 * then drawn on top. The card fonts stay registered while the picture and texts are drawn, and
 * everything but the canvas is released, in reverse order, before the canvas is returned.
 */
#include "app/card_composer.h"

#include "app/card_fonts.h"
#include "app/card_layout.h"
#include "platform/gdi/gdi_object.h"

namespace marrowby {
namespace {

using RenderPtr = std::unique_ptr<IRender, RenderReleaser>;

}  // namespace

void PaintCardTexts(IRender& renderer, const CardPlan& plan) {
  for (const CardTextItem* item : CardRowsForMode(plan.mode)) {
    renderer.SetTextColor(item->colour);
    const std::u16string text = CardTextFor(plan, item->text);
    // The colour is set before this check, so a row with no text costs no font and draws nothing.
    if (text.empty()) continue;
    platform::HFONT font = MakeCardFont(item->face, item->height, item->width);
    renderer.DrawText(item->rect, text.c_str(), static_cast<int>(text.size()), font, item->format);
    // Each row's font lives only around its own draw.
    if (font != nullptr) platform::DeleteObject(font);
  }
}

std::unique_ptr<IImage> ComposeCard(const CardPlan& plan, platform::HMODULE module) {
  std::unique_ptr<IImage> canvas(CreateImage());
  if (!canvas || !canvas->Create(kCardWidth, kCardHeight, 32, nullptr)) return nullptr;

  RenderPtr renderer(CreateRenderGDI());
  if (!renderer) return nullptr;
  renderer->BindImage(canvas.get());

  std::unique_ptr<IImage> picture(CreateImage());
  if (!picture) return nullptr;

  CardFontRegistrations fonts = RegisterCardFonts(module);
  if (picture->LoadFromResource(module, plan.templateId, u"PNG")) {
    renderer->DrawBitmap(platform::RECT{0, 0, kCardWidth, kCardHeight}, picture->GetBitmap(),
                         false, 255);
    PaintCardTexts(*renderer, plan);
  }
  picture.reset();
  fonts.Reset();
  // The canvas is unbound before the renderer goes, so the renderer never outlives its hold on an
  // image still in use.
  renderer->BindImage(nullptr);
  renderer.reset();
  return canvas;
}

std::unique_ptr<IImage> ComposeCard(const CardPlan& plan) {
  return ComposeCard(plan, platform::GetModuleHandleW(nullptr));
}

}  // namespace marrowby
