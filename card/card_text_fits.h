#pragma once
// Which of a card's typed texts do not come out whole: condensed to fit
// their place, or clipped at its edge even condensed to half (card_row_fit.h).
// Every front end tells the person, in its own words for the field: a
// kill text of "5 kills lol" is drawn "5 kill", and that must not pass
// unsaid.
#include <string_view>
#include <vector>

#include "card/card_request.h"
#include "card/card_row_fit.h"
#include "render/render_gdi.h"

namespace marrowby {

struct CardFieldFit {
  CardField field;  // Name1 .. Name4 (card order) or Kills
  CardTextFit fit;  // Condensed or Clipped: the worst of the rows that draw it
};

// The typed texts of the plan's mode (names, kill text) that do not fit as
// they are, in card order; empty when all do. A field drawn in several rows
// (the first name in three) counts by its worst. Measures with the
// renderer's device context; the card's faces must be registered.
std::vector<CardFieldFit> FitCardTexts(IRender& renderer, const CardPlan& plan);

// The field's key in the JSON the batch and the service write: "name1" ..
// "name4", "kills".
std::string_view CardFieldKey(CardField field);

// "condensed" or "clipped".
std::string_view CardTextFitName(CardTextFit fit);

}  // namespace marrowby
