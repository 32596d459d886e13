#pragma once
// What one press of "一键生成" asks for, its checks, and the invented figures.
// Plain logic on text and integers: no window, image or file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "card/card_mode.h"

namespace marrowby {

struct CardRequest {
  CardMode mode = CardMode::Solo;
  // Card order: 游戏ID, 游戏ID2, then the field labelled 游戏ID4, then 游戏ID3.
  // Exactly as typed; all four whatever the mode.
  std::array<std::u16string, 4> playerNames;
  std::u16string killText;  // exactly as typed; the card shows this text
};

enum class CardRequestError : int {
  Valid = 0,
  NameTooLong,
  KillCountMissing,
  KillCountTooLarge,
  ControlCharacter,  // a drawn text holds a line break or another control character
  UnknownMode,       // BuildCardRequest: no spelling of the mode table
  BadTime,           // BuildCardRequest: not a whole number of seconds
};

// The fields of a request, each front end naming them its own way ("the
// second --name", "name2", "name 2", 游戏ID2).
enum class CardField : int {
  Mode,
  Name1,  // card order, as playerNames
  Name2,
  Name3,  // the dialog's field labelled 游戏ID4
  Name4,  // the dialog's field labelled 游戏ID3
  Kills,
  Time,
};

// "the field failed, and why": the first failing check of a request.
struct CardRequestCheck {
  CardRequestError error = CardRequestError::Valid;
  CardField field = CardField::Mode;  // the field that failed
  char16_t character = 0;             // ControlCharacter: the first one found
  bool ok() const { return error == CardRequestError::Valid; }
};

// The card's own words for an error, as the dialog shows them; empty for
// Valid. NameTooLong and the kill counts are whole sentences. For
// ControlCharacter it is the rule the dialog puts after the field's label
// ("游戏ID2" + "不能含有换行符或其他控制字符！"); UnknownMode and BadTime
// never reach the dialog and have no Chinese words.
std::u16string_view CardRequestErrorMessage(CardRequestError error);

// The refusal in the words every text front end uses (UTF-8), after the
// front end's name for the field: "name2 holds a line break (U+000A); it is
// drawn as one line, without control characters", "mode must be solo, duo
// or squad (in any case), or 单排, 双排 or 四排", "time must be a whole
// number of seconds". The card's rules give their own message alone, the
// field's name unused. Empty for Valid.
std::string CardRequestRefusal(const CardRequestCheck& check, std::string_view fieldName);

struct CardPlan {
  CardMode mode = CardMode::Solo;
  std::array<std::u16string, 4> playerNames;
  std::u16string killText;
  std::int32_t killScore = 0;    // 20..80
  std::int32_t rankScore = 0;    // 100..200
  std::int32_t healthScore = 0;  // 80..120
  std::int32_t rewardTotal = 0;  // sum of the three
  std::int32_t templateId = 0;   // 144..148
};

// The classic C runtime's rand() sequence, seeded from the clock: a given
// second always gives the same figures, on every platform.
class CardRandom {
 public:
  void Seed(std::uint32_t seed) { state_ = seed; }
  // 0..32767
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }

 private:
  std::uint32_t state_ = 1;
};

// Checks in a fixed order; the first failing check decides. First every
// text the mode draws, in card order then the kill text, for a control
// character: each is drawn as one line, and a line break would cut it
// short. Names the mode does not draw are not judged. Then the card's
// rules: the first name's length, then the kill count.
CardRequestCheck ValidateCardRequest(const CardRequest& request);

// The first control character in a text, or none: C0 (U+0000..U+001F),
// DEL, C1 (U+0080..U+009F), LINE SEPARATOR and PARAGRAPH SEPARATOR.
std::optional<char16_t> FirstControlCharacter(std::u16string_view text);

// "a line break (U+000A)" or "a control character (U+0007)": such a
// character named for a message.
std::string ControlCharacterName(char16_t character);

// A decimal integer in the manner of wcstol: leading white space skipped, one
// optional '+' or '-' (ASCII only), then digits up to the first non-digit; the
// rest is ignored. No digits gives 0; out-of-range values saturate to the
// int32 limits. Digits are ASCII or one of seventeen Unicode decimal blocks
// (Arabic-Indic, Devanagari ... fullwidth), each worth its offset in the block.
// White space is the Unicode White_Space set within the BMP: U+0009..U+000D,
// U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000 (the ideographic space an IME types).
std::int32_t ParseKillCount(std::u16string_view killText);

// Invents the figures from `random` as it stands and picks the template: three
// draws for solo, a fourth (the coin) for duo and squad. A mode outside the
// three is planned as solo.
CardPlan PlanCard(const CardRequest& request, CardRandom& random);

// The same, seeded with the low 32 bits of the calendar time in seconds.
CardPlan PlanCard(const CardRequest& request, std::int64_t nowSeconds);

}  // namespace marrowby
