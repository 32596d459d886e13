#pragma once
// A card shown before it is saved: painted at full size as it will be
// written, then averaged down to fit a box. The preview is redrawn after
// every pause in typing, so the decoded templates are kept between redraws
// (the saved card still decodes its own, as every press does).
#include <array>
#include <memory>

#include "card/card_request.h"
#include "imaging/image.h"
#include "platform/resources/resources.h"

namespace marrowby {

// The largest size of the card's shape (16:9) that fits width x height.
platform::SIZE CardPreviewSize(int boxWidth, int boxHeight);

class CardPreviewComposer {
 public:
  explicit CardPreviewComposer(platform::HMODULE module) : module_(module) {}

  // Null when the card cannot be made or the box is empty. A template that
  // cannot be decoded gives an unpainted card, as ComposeCard does.
  std::unique_ptr<IImage> Compose(const CardPlan& plan, int boxWidth, int boxHeight);

 private:
  // Duo and squad switch between two templates from second to second.
  struct CachedTemplate {
    int id = 0;
    std::unique_ptr<IImage> picture;
  };
  const IImage* Template(int id);

  platform::HMODULE module_;
  std::array<CachedTemplate, 2> templates_;
  std::size_t nextSlot_ = 0;
};

}  // namespace marrowby
