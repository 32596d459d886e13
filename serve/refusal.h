#pragma once
// A refusal in the words the page shows and, beside them, the same for an
// API user who reads no Chinese. The Chinese names each field by the page's
// label (游戏ID, 游戏ID2, 游戏ID4, 游戏ID3, and 击杀数
// as the dialog words it), in card order as the
// dialog maps them; the English by the URL's own names ("name 2").
#include <string>
#include <string_view>

#include "card/card_request.h"

namespace marrowby::serve {

struct Refusal {
  std::string chinese;  // answered as "error"
  std::string english;  // answered as "error_en"
};

// The page's label of a field: 模式, 游戏ID, 游戏ID2, 游戏ID4 (the card's
// third name), 游戏ID3 (its fourth), 击杀数, time.
std::string PageFieldLabel(CardField field);

// The URL's name of a field: "the mode", "name 2", "the kill text", "time".
std::string UrlFieldLabel(CardField field);

// The mode's place in a path for a Chinese refusal, from the card's one
// mode table: each caption, then each English name, in braces.
std::string ModePlaceholder();

// A failed check of the card: its three messages as the dialog shows them,
// a control character as the dialog words it after the field's label, and
// the URL API's own (mode, time).
Refusal CardCheckRefusal(const CardRequestCheck& check);

}  // namespace marrowby::serve
