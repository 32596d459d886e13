#include "card/card_engine.h"

#include "card/card_pipeline.h"
#include "card/card_preview.h"

namespace marrowby {

struct CardEngine::State {
  explicit State(platform::HMODULE m) : module(m), preview(m) {}
  platform::HMODULE module;
  CardPreviewComposer preview;
};

CardEngine::CardEngine(platform::HMODULE module)
    : state_(std::make_unique<State>(module != nullptr ? module
                                                       : platform::GetModuleHandleW(nullptr))) {}

CardEngine::~CardEngine() = default;

bool CardEngine::MakeCard(const CardPlan& plan, int quality, CardJpeg& jpeg) {
  return MakeCardJpeg(plan, state_->module, quality, jpeg);
}

std::unique_ptr<IImage> CardEngine::MakePreview(const CardPlan& plan, int boxWidth,
                                                int boxHeight) {
  return state_->preview.Compose(plan, boxWidth, boxHeight);
}

}  // namespace marrowby
