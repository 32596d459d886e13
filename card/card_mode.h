#pragma once
// The three modes and every spelling a front end accepts for them, in one
// table: solo, duo and squad in any case, and the dialog's 单排, 双排 and 四排.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace marrowby {

// Index of the checked mode radio button.
enum class CardMode : int {
  Solo = 0,
  Duo = 1,
  Squad = 2,
};

// The mode a spelling names (UTF-8): "solo", "Duo", "SQUAD", "四排" ...;
// none for any other text.
std::optional<CardMode> ParseCardMode(std::string_view text);

// "solo", "duo" or "squad": the name canonical paths and JSON use. A mode
// outside the three is named as solo.
std::string_view CardModeName(CardMode mode);

// "单排", "双排" or "四排" (UTF-8): the dialog's caption for the mode.
std::string_view CardModeCaption(CardMode mode);

// Every spelling, for help texts and refusals: "solo, duo or squad (in any
// case), or 单排, 双排 or 四排".
std::string CardModeSpellings();

// How many names the mode draws, in card order: 1, 2 or 4. A mode outside
// the three is drawn as solo.
std::size_t NamesDrawn(CardMode mode);

}  // namespace marrowby
