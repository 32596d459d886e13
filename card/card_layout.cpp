/*
 * Holds the card's sixteen text rows as one constexpr table, lists per mode which of them are
 * drawn and in what order, and turns a plan into each row's text. Row maps a 1-based row number to
 * its table entry, so the mode lists point into the same entries instead of copying them.
 * CardRowArea widens a row's rectangle down to the font cell. CardTextFor picks the field a row
 * shows and formats the figures.
 */
#include "card/card_layout.h"

#include <algorithm>
#include <string>

namespace marrowby {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kLightGrey = 0x00BCB8AD;
constexpr std::uint32_t kDarkGrey = 0x004C4A49;
constexpr std::uint32_t kDarkGreen = 0x002B380C;

constexpr CardFace kRuda = CardFace::Ruda;
constexpr CardFace kOverpass = CardFace::OverpassExtraBold;

// Row 10 ends at 346, not 348 like its neighbours: the template's gap is
// that much lower there.
constexpr std::array<CardTextItem, 16> kTable = {{
    {1, CardText::Name1, {86, 60, 615, 133}, kRuda, 80, 0, kWhite, 0},
    {2, CardText::KillText, {367, 300, 411, 348}, kOverpass, 58, 22, kWhite, 1},
    {3, CardText::RewardTotal, {674, 300, 792, 348}, kOverpass, 58, 26, kWhite, 0},
    {4, CardText::RankScore, {718, 390, 758, 415}, kOverpass, 30, 9, kLightGrey, 2},
    {5, CardText::KillScore, {718, 417, 758, 442}, kOverpass, 30, 9, kLightGrey, 2},
    {6, CardText::HealthScore, {718, 445, 758, 470}, kOverpass, 30, 9, kLightGrey, 2},
    {7, CardText::Name1, {832, 1057, 941, 1069}, kRuda, 15, 0, kDarkGrey, 2},
    {8, CardText::Name1, {26, 23, 155, 35}, kRuda, 15, 0, kDarkGreen, 0},
    {9, CardText::Name2, {26, 60, 155, 72}, kRuda, 15, 0, kDarkGreen, 0},
    {10, CardText::KillText, {460, 300, 505, 346}, kOverpass, 58, 22, kWhite, 1},
    {11, CardText::RewardTotal, {770, 300, 878, 348}, kOverpass, 58, 26, kWhite, 0},
    {12, CardText::RankScore, {814, 390, 853, 415}, kOverpass, 30, 9, kLightGrey, 2},
    {13, CardText::KillScore, {814, 417, 853, 442}, kOverpass, 30, 9, kLightGrey, 2},
    {14, CardText::HealthScore, {814, 445, 853, 470}, kOverpass, 30, 9, kLightGrey, 2},
    {15, CardText::Name3, {26, 97, 155, 109}, kRuda, 15, 0, kDarkGreen, 0},
    {16, CardText::Name4, {26, 134, 155, 146}, kRuda, 15, 0, kDarkGreen, 0},
}};

// The argument is the row's own 1-based number, so it must lie in 1..16.
constexpr const CardTextItem* Row(int n) { return &kTable[n - 1]; }

// Solo draws rows 1 to 7: the large first name, the kill text, the reward, the three scores, and
// row 7's small second copy of the first name.
constexpr std::array<const CardTextItem*, 7> kSoloRows = {Row(1), Row(2), Row(3), Row(4),
                                                          Row(5), Row(6), Row(7)};
// Duo and squad share row 1, row 7 and rows 8 to 14, whose figure columns sit further right than
// solo's rows 2 to 6. Squad adds rows 15 and 16 for the third and fourth names. The array order is
// the drawing order.
constexpr std::array<const CardTextItem*, 9> kDuoRows = {Row(1),  Row(7),  Row(8),
                                                         Row(9),  Row(10), Row(11),
                                                         Row(12), Row(13), Row(14)};
constexpr std::array<const CardTextItem*, 11> kSquadRows = {
    Row(1), Row(7), Row(8), Row(9), Row(10), Row(11), Row(12), Row(13), Row(14), Row(15), Row(16)};

// std::to_string yields only ASCII digits and '-', so widening each char to one char16_t unit is
// exact; for example 185 becomes u"185".
std::u16string Decimal(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

const char16_t* CardFaceName(CardFace face) {
  // Any face other than Ruda gets the Overpass family name.
  return face == CardFace::Ruda ? u"Ruda" : u"Overpass ExtraBold";
}

const std::array<CardTextItem, 16>& CardLayoutTable() { return kTable; }

platform::RECT CardRowArea(const CardTextItem& item) {
  // A positive font height is the cell's: the line ends `height` below the top.
  return {item.rect.left, item.rect.top, item.rect.right,
          std::max(item.rect.bottom, item.rect.top + item.height)};
}

std::span<const CardTextItem* const> CardRowsForMode(CardMode mode) {
  switch (mode) {
    case CardMode::Solo:
      return kSoloRows;
    case CardMode::Duo:
      return kDuoRows;
    case CardMode::Squad:
      return kSquadRows;
  }
  // A mode outside the three yields an empty span, and no rows are drawn.
  return {};
}

std::u16string CardTextFor(const CardPlan& plan, CardText text) {
  switch (text) {
    case CardText::Name1:
      return plan.playerNames[0];
    case CardText::Name2:
      return plan.playerNames[1];
    case CardText::Name3:
      return plan.playerNames[2];
    case CardText::Name4:
      return plan.playerNames[3];
    case CardText::KillText:
      return plan.killText;
    case CardText::RewardTotal:
      return Decimal(plan.rewardTotal);
    case CardText::RankScore:
      return Decimal(plan.rankScore);
    case CardText::KillScore:
      return Decimal(plan.killScore);
    case CardText::HealthScore:
      return Decimal(plan.healthScore);
  }
  // Reached only for a value outside the enumerators, which shows nothing.
  return {};
}

}  // namespace marrowby
