#pragma once
// One card engine for every front end: what outlives a card (the templates
// and their segment layouts, the registered faces, a renderer, buffers) is
// set up once and kept, so that a run making many cards (the dialog's
// preview, a service, a batch) pays only for each card's own texts. Scaled
// copies keep their templates here too, averaged down at their factor.
//
// An engine is not thread-safe: the drawing layer below it is not. Give
// each thread or worker process its own.
#include <memory>
#include <vector>

#include "card/card_file.h"
#include "card/card_request.h"
#include "card/card_text_fits.h"
#include "imaging/image.h"
#include "platform/resources/resources.h"

namespace marrowby {

class CardEngine {
 public:
  // Templates and faces come from the module's resources (null: the
  // executable's own), which must stay loaded while the engine lives.
  explicit CardEngine(platform::HMODULE module = nullptr);
  ~CardEngine();
  CardEngine(const CardEngine&) = delete;
  CardEngine& operator=(const CardEngine&) = delete;

  // The card as JPEG spans at the given quality: made in the coded domain
  // when the template allows it, otherwise painted whole and encoded, with
  // the same bytes either way. False only when it cannot be made at all.
  // The card's spans may lie in the module's template: it must not outlive
  // the module.
  bool MakeCard(const CardPlan& plan, int quality, CardJpeg& jpeg);

  // The coded path alone: false, with `jpeg` empty, where it refuses the
  // template and MakeCard would paint the card whole.
  bool MakeCodedCard(const CardPlan& plan, int quality, CardJpeg& jpeg);

  // The card painted at full size and averaged down to the largest 16:9
  // size that fits the box; null when the box is empty or the card cannot
  // be made.
  std::unique_ptr<IImage> MakePreview(const CardPlan& plan, int boxWidth, int boxHeight);

  // A scaled copy of the card, width 1 to 1920 (card_scaled_copy.h): by
  // blocks up to 960, from the card decoded smaller above. False when it
  // cannot be made.
  bool MakeScaledCard(const CardPlan& plan, int width, CardJpeg& jpeg);

  // The typed texts that come out condensed or clipped on this plan's card
  // (card_text_fits.h), measured as the card draws them; empty when all
  // fit, or when nothing can be measured.
  std::vector<CardFieldFit> FitTexts(const CardPlan& plan);
  // Each way on its own, for the tests and the benchmark. By blocks at factor
  // (2 .. 120, dividing 1920 and 1080), then averaged down to width when
  // that is less than 1920 / factor.
  bool MakeScaledCardByBlocks(const CardPlan& plan, int factor, int width, CardJpeg& jpeg);
  bool MakeScaledCardByDecoding(const CardPlan& plan, int width, CardJpeg& jpeg);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace marrowby
