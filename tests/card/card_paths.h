#pragma once
// The card's two paths, each taken alone, and the engine that chooses
// between them, for tests that compare their bytes.
#include <memory>

#include "card/card_composer.h"
#include "card/card_engine.h"
#include "card/card_file.h"

namespace marrowby::test {

// The coded path alone; false where it refuses the template.
inline bool CodedCard(const CardPlan& plan, platform::HMODULE module, int quality, CardJpeg& jpeg) {
  CardEngine engine(module);
  return engine.MakeCodedCard(plan, quality, jpeg);
}

// The plain path: the whole canvas painted, then encoded.
inline bool PixelCard(const CardPlan& plan, platform::HMODULE module, int quality, CardJpeg& jpeg) {
  const std::unique_ptr<IImage> canvas = ComposeCard(plan, module);
  return canvas && EncodeCardJpeg(*canvas, quality, jpeg);
}

// What a front end gets from a fresh engine.
inline bool EngineCard(const CardPlan& plan, platform::HMODULE module, int quality, CardJpeg& jpeg) {
  CardEngine engine(module);
  return engine.MakeCard(plan, quality, jpeg);
}

}  // namespace marrowby::test
