/*
 * Measures each typed text row of the card's mode with the renderer and reports the fields whose
 * text does not come out whole, with the fixed key and fit names the front ends print.
 * FitCardTexts walks CardRowsForMode in order and maps each row to a field through FieldOf. It
 * skips invented figures, empty texts and rows that fit, and merges a repeated field into one
 * entry that keeps its worst fit.
 */
#include "card/card_text_fits.h"

#include <algorithm>
#include <string>

#include "card/card_layout.h"

namespace marrowby {
namespace {

// The typed field a row shows; Mode for the invented figures.
CardField FieldOf(CardText text) {
  switch (text) {
    case CardText::Name1: return CardField::Name1;
    case CardText::Name2: return CardField::Name2;
    case CardText::Name3: return CardField::Name3;
    case CardText::Name4: return CardField::Name4;
    case CardText::KillText: return CardField::Kills;
    // Every other text, whatever CardText holds beyond the four names and the kill text, maps to
    // Mode, which FitCardTexts skips.
    default: return CardField::Mode;
  }
}

}  // namespace

std::vector<CardFieldFit> FitCardTexts(IRender& renderer, const CardPlan& plan) {
  std::vector<CardFieldFit> fits;
  for (const CardTextItem* item : CardRowsForMode(plan.mode)) {
    const CardField field = FieldOf(item->text);
    if (field == CardField::Mode) continue;
    const std::u16string text = CardTextFor(plan, item->text);
    if (text.empty()) continue;
    const CardTextFit fit = FitCardRow(renderer, *item, text).fit;
    if (fit == CardTextFit::Fits) continue;
    const auto known = std::find_if(fits.begin(), fits.end(),
                                    [field](const CardFieldFit& f) { return f.field == field; });
    if (known == fits.end()) {
      fits.push_back({field, fit});
    } else {
      // std::max keeps the larger enum value, which the header takes as the worse fit. A first
      // name that is condensed in two rows and clipped in a third reports one entry, Clipped.
      known->fit = std::max(known->fit, fit);
    }
  }
  // Rows arrive in layout order, not field order, so sorting by the enum value gives the card
  // order the header describes.
  std::sort(fits.begin(), fits.end(),
            [](const CardFieldFit& a, const CardFieldFit& b) { return a.field < b.field; });
  return fits;
}

std::string_view CardFieldKey(CardField field) {
  switch (field) {
    case CardField::Name1: return "name1";
    case CardField::Name2: return "name2";
    case CardField::Name3: return "name3";
    case CardField::Name4: return "name4";
    case CardField::Kills: return "kills";
    case CardField::Mode: return "mode";
    case CardField::Time: return "time";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return "?";
}

std::string_view CardTextFitName(CardTextFit fit) {
  return fit == CardTextFit::Clipped ? "clipped" : fit == CardTextFit::Condensed ? "condensed" : "fits";
}

}  // namespace marrowby
