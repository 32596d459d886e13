#include "card/card_composer.h"

#include "card/card_fonts.h"
#include "card/card_layout.h"
#include "card/card_row_fit.h"
#include "card/card_template.h"
#include "imaging/jpeg_codec.h"
#include "platform/gdi/gdi_object.h"

namespace marrowby {
namespace {

using RenderPtr = std::unique_ptr<IRender, RenderReleaser>;

enum class TemplateResult { Painted, Undecodable, NotACanvasSizedJpeg };

// The usual template is a canvas-sized JPEG: decoding it straight into the
// canvas gives the very pixels that decoding into a picture and copying it
// over would (a same-size copy keeps all four bytes), without a second
// full-size bitmap. Bytes are read in place from the module's mapping.
TemplateResult DecodeTemplateIntoCanvas(platform::HMODULE module, int id, IImage& canvas) {
  std::uint32_t size = 0;
  const std::uint8_t* bytes = FindJpegTemplate(module, id, &size);
  if (bytes == nullptr) return TemplateResult::NotACanvasSizedJpeg;
  bool sizeMatched = false;
  const bool decoded = DecodeJpegInto(bytes, size, [&](int width, int height) -> std::uint8_t* {
    sizeMatched = width == canvas.GetWidth() && height == canvas.GetHeight();
    return sizeMatched ? canvas.GetBits() : nullptr;
  }).ok();
  if (decoded) return TemplateResult::Painted;
  if (!sizeMatched) return TemplateResult::NotACanvasSizedJpeg;
  canvas.Clear();  // a decode that failed part-way leaves no half picture
  return TemplateResult::Undecodable;
}

// Any other template goes the general way: load it as a picture, then draw
// it over the whole canvas (stretched when its size differs).
bool DrawTemplatePicture(IRender& renderer, platform::HMODULE module, int id) {
  std::unique_ptr<IImage> picture(CreateImage());
  if (!picture || !picture->LoadFromResource(module, id, u"PNG")) return false;
  renderer.DrawBitmap(platform::RECT{0, 0, kCardWidth, kCardHeight}, picture->GetBitmap(), false,
                      255);
  return true;
}

}  // namespace

void PaintCardRow(IRender& renderer, const CardPlan& plan, const CardTextItem& item, int dx,
                  int dy) {
  const std::u16string text = CardTextFor(plan, item.text);
  const CardRowFit fit = text.empty() ? CardRowFit{} : FitCardRow(renderer, item, text);
  PaintFittedCardRow(renderer, item, text, fit, dx, dy);
}

void PaintFittedCardRow(IRender& renderer, const CardTextItem& item, std::u16string_view text,
                        const CardRowFit& fit, int dx, int dy) {
  renderer.SetTextColor(item.colour);
  if (text.empty()) return;
  const platform::UniqueFont font = MakeCardFont(item.face, item.height, fit.width);
  // Drawn from the row's top as always; only the clip reaches lower, to the
  // line's descent.
  const platform::RECT area = CardRowArea(item);
  const platform::RECT rect{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
  renderer.DrawText(rect, text.data(), static_cast<int>(text.size()), font.get(), fit.format);
}

void PaintCardTexts(IRender& renderer, const CardPlan& plan) {
  for (const CardTextItem* item : CardRowsForMode(plan.mode)) PaintCardRow(renderer, plan, *item);
}

void PaintCard(const CardPlan& plan, platform::HMODULE module, IRender& renderer, IImage& canvas,
               const IImage* decodedTemplate) {
  const ScopedImageBinding binding(renderer, &canvas);
  TemplateResult painted = TemplateResult::Painted;
  if (decodedTemplate != nullptr) {
    canvas.Clear();
    renderer.DrawBitmap(platform::RECT{0, 0, kCardWidth, kCardHeight},
                        decodedTemplate->GetBitmap(), false, 255);
  } else {
    painted = DecodeTemplateIntoCanvas(module, plan.templateId, canvas);
    if (painted == TemplateResult::NotACanvasSizedJpeg) {
      canvas.Clear();
      painted = DrawTemplatePicture(renderer, module, plan.templateId)
                    ? TemplateResult::Painted
                    : TemplateResult::Undecodable;
    }
  }
  if (painted == TemplateResult::Painted) PaintCardTexts(renderer, plan);
}

std::unique_ptr<IImage> ComposeCard(const CardPlan& plan, platform::HMODULE module) {
  std::unique_ptr<IImage> canvas(CreateImage());
  if (!canvas || !canvas->Create(kCardWidth, kCardHeight, 32, nullptr)) return nullptr;
  RenderPtr renderer(CreateRenderGDI());
  if (!renderer) return nullptr;
  const CardFontRegistrations fonts = RegisterCardFonts(module);
  PaintCard(plan, module, *renderer, *canvas, nullptr);
  return canvas;
}

std::unique_ptr<IImage> ComposeCard(const CardPlan& plan) {
  return ComposeCard(plan, platform::GetModuleHandleW(nullptr));
}

}  // namespace marrowby
