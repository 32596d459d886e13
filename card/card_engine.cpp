#include "card/card_engine.h"

#include <array>
#include <list>

#include "card/card_coded_composer.h"
#include "card/card_composer.h"
#include "card/card_fonts.h"
#include "card/card_layout.h"
#include "card/card_pieces_encoded_whole.h"
#include "card/card_preview.h"
#include "card/card_scaled_copy.h"
#include "card/card_template.h"
#include "card/card_template_blocks.h"
#include "render/render_gdi.h"

namespace marrowby {

struct CardEngine::State {
  explicit State(platform::HMODULE m) : module(m) {}

  // What every card needs, made by the first one: a run that only asks for
  // --help makes nothing.
  bool Ready() {
    if (renderer) return true;
    renderer.reset(CreateRenderGDI());
    if (!renderer) return false;
    fonts = RegisterCardFonts(module);
    return true;
  }

  CardTemplateBlocks& Template(int id) {
    for (const std::unique_ptr<CardTemplateBlocks>& loaded : templates) {
      if (loaded && loaded->Template().id == id) return *loaded;
    }
    std::unique_ptr<CardTemplateBlocks>& slot = templates[nextTemplate];
    nextTemplate = (nextTemplate + 1) % templates.size();
    slot = std::make_unique<CardTemplateBlocks>(LoadCardTemplate(module, id));
    return *slot;
  }

  // A template's first card encodes its pieces whole, keeping nothing: a
  // one-shot card pays no more than that. From the second on, the engine
  // keeps what they reuse.
  bool Coded(const CardPlan& plan, int quality, CardJpeg& jpeg) {
    CardTemplateBlocks& blocks = Template(plan.templateId);
    if (quality != 100 || !blocks.Coded()) return false;
    if (!blocks.MadeACard()) {
      const bool made = ComposeCodedCardFromPieces(plan, blocks.Template(), quality, *renderer, jpeg);
      if (made) blocks.CountCard();
      return made;
    }
    if (!codedPiece) codedPiece.reset(CreateImage());
    return codedPiece != nullptr &&
           ComposeCodedCard(plan, blocks, quality, *renderer, *codedPiece, jpeg);
  }

  // The full-size canvas of the plain path and the preview, kept between
  // cards: a fresh one costs 8 MB of fresh pages.
  IImage* Canvas() {
    if (!canvas) {
      canvas.reset(CreateImage());
      if (canvas && !canvas->Create(kCardWidth, kCardHeight, 32, nullptr)) canvas.reset();
    }
    return canvas.get();
  }

  // The preview redraws after every pause in typing; duo and squad switch
  // between two templates from second to second, so two decoded ones stay.
  const IImage* DecodedTemplate(int id) {
    for (const DecodedPicture& cached : decoded) {
      if (cached.picture && cached.id == id) return cached.picture.get();
    }
    std::unique_ptr<IImage> picture(CreateImage());
    if (!picture || !picture->LoadFromResource(module, id, u"PNG")) return nullptr;
    DecodedPicture& slot = decoded[nextDecoded];
    nextDecoded = (nextDecoded + 1) % decoded.size();
    slot = {id, std::move(picture)};
    return slot.picture.get();
  }

  // Templates at a scaled copy's factor, most recently used first: the five
  // at the page's preview width and a few others, about 1.2 MiB each at 1/4.
  const ScaledTemplate* ScaledTemplateAt(int id, int factor) {
    for (auto it = scaledTemplates.begin(); it != scaledTemplates.end(); ++it) {
      if (it->id == id && it->factor == factor) {
        scaledTemplates.splice(scaledTemplates.begin(), scaledTemplates, it);
        return &scaledTemplates.front();
      }
    }
    ScaledTemplate made;
    if (!LoadScaledTemplate(module, id, factor, made)) return nullptr;
    if (scaledTemplates.size() == kMaxScaledTemplates) scaledTemplates.pop_back();
    scaledTemplates.push_front(std::move(made));
    return &scaledTemplates.front();
  }

  // The rectangle a scaled copy repaints, reused between cards.
  IImage* Piece() {
    if (!piece) piece.reset(CreateImage());
    return piece.get();
  }

  static constexpr std::size_t kMaxScaledTemplates = 8;

  platform::HMODULE module;
  std::unique_ptr<IRender, RenderReleaser> renderer;
  // Declared after the renderer so that they are removed before it goes.
  CardFontRegistrations fonts;
  // Five templates in the card's rules, with what their coded cards reuse.
  std::array<std::unique_ptr<CardTemplateBlocks>, 5> templates;
  std::size_t nextTemplate = 0;
  std::unique_ptr<IImage> canvas;
  struct DecodedPicture {
    int id = 0;
    std::unique_ptr<IImage> picture;
  };
  std::array<DecodedPicture, 2> decoded;
  std::size_t nextDecoded = 0;
  std::list<ScaledTemplate> scaledTemplates;
  std::unique_ptr<IImage> piece;
  // The pieces a coded card paints, reused between cards.
  std::unique_ptr<IImage> codedPiece;
};

CardEngine::CardEngine(platform::HMODULE module)
    : state_(std::make_unique<State>(module != nullptr ? module
                                                       : platform::GetModuleHandleW(nullptr))) {}

CardEngine::~CardEngine() = default;

bool CardEngine::MakeCard(const CardPlan& plan, int quality, CardJpeg& jpeg) {
  jpeg.Reset();
  State& s = *state_;
  if (!s.Ready()) return false;
  if (s.Coded(plan, quality, jpeg)) return true;
  IImage* canvas = s.Canvas();
  if (canvas == nullptr) return false;
  PaintCard(plan, s.module, *s.renderer, *canvas);
  return EncodeCardJpeg(*canvas, quality, jpeg);
}

bool CardEngine::MakeCodedCard(const CardPlan& plan, int quality, CardJpeg& jpeg) {
  jpeg.Reset();
  State& s = *state_;
  return s.Ready() && s.Coded(plan, quality, jpeg);
}

std::unique_ptr<IImage> CardEngine::MakePreview(const CardPlan& plan, int boxWidth,
                                                int boxHeight) {
  const platform::SIZE size = CardPreviewSize(boxWidth, boxHeight);
  State& s = *state_;
  if (size.cx <= 0 || size.cy <= 0 || !s.Ready()) return nullptr;
  IImage* canvas = s.Canvas();
  if (canvas == nullptr) return nullptr;
  // As a card: no template, no text.
  if (const IImage* picture = s.DecodedTemplate(plan.templateId)) {
    PaintCard(plan, s.module, *s.renderer, *canvas, picture);
  } else {
    canvas->Clear();
  }
  std::unique_ptr<IImage> preview(CreateImage());
  if (!preview || !ShrinkCardForPreview(*canvas, size, *preview)) return nullptr;
  return preview;
}

bool CardEngine::MakeScaledCardByBlocks(const CardPlan& plan, int factor, int width,
                                        CardJpeg& jpeg) {
  jpeg.Reset();
  State& s = *state_;
  if (!s.Ready()) return false;
  const ScaledTemplate* scaled = s.ScaledTemplateAt(plan.templateId, factor);
  IImage* piece = s.Piece();
  return scaled != nullptr && piece != nullptr &&
         marrowby::MakeScaledCardByBlocks(plan, *scaled, width, *s.renderer, *piece, jpeg);
}

bool CardEngine::MakeScaledCardByDecoding(const CardPlan& plan, int width, CardJpeg& jpeg) {
  jpeg.Reset();
  CardJpeg full;
  return width >= 1 && width <= kCardWidth && MakeCard(plan, 100, full) &&
         ScaleCardByDecoding(full, width, jpeg);
}

bool CardEngine::MakeScaledCard(const CardPlan& plan, int width, CardJpeg& jpeg) {
  if (width < 1 || width > kCardWidth) {
    jpeg.Reset();
    return false;
  }
  const int factor = ScaledCardFactor(width);
  if (factor != 0 && MakeScaledCardByBlocks(plan, factor, width, jpeg)) return true;
  return MakeScaledCardByDecoding(plan, width, jpeg);
}

std::vector<CardFieldFit> CardEngine::FitTexts(const CardPlan& plan) {
  if (!state_->Ready()) return {};
  return FitCardTexts(*state_->renderer, plan);
}

}  // namespace marrowby
