#pragma once
// The dialog's fields -> the card's request and the message a refusal shows,
// apart from any window toolkit: the same builder and checks as every front
// end, in UTF-16 as both toolkits hold their texts.
#include <array>
#include <string>
#include <string_view>

#include "card/card_request.h"

namespace marrowby::dialog {

struct DialogFields {
  CardRequest request;
  // Empty when the card may be made; else the message box's text. A
  // control character is named by the field's label ("游戏ID2" + the
  // card's rule); the card's rules give their own sentence.
  std::u16string refusal;
};

// modeSpelling is UTF-8, the checked radio button's caption
// (CardModeCaption); names in card order: 游戏ID, 游戏ID2, the field
// labelled 游戏ID4, 游戏ID3.
DialogFields ReadDialogFields(std::string_view modeSpelling,
                              const std::array<std::u16string_view, 4>& names,
                              std::u16string_view kills);

}  // namespace marrowby::dialog
