#pragma once
// What one press of "一键生成" asks for, its checks, and the invented figures.
// Plain logic on text and integers: no window, image or file.
#include <array>
#include <cstdint>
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
};

// The user-facing message of an error; empty for Valid.
std::u16string_view CardRequestErrorMessage(CardRequestError error);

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

// Checks in a fixed order; the first failing rule decides.
CardRequestError ValidateCardRequest(const CardRequest& request);

// The first control character in a text, or none: C0 (U+0000..U+001F),
// DEL, C1 (U+0080..U+009F), LINE SEPARATOR and PARAGRAPH SEPARATOR. Each
// text of the card is drawn as one line; a line break would cut it short
// and the others draw nothing, so the front ends refuse such a text before
// the card's rules look at it.
std::optional<char16_t> FirstControlCharacter(std::u16string_view text);

// "a line break (U+000A)" or "a control character (U+0007)": such a
// character named for a message.
std::string ControlCharacterName(char16_t character);

// How many names the mode draws, in card order: 1, 2 or 4. A mode outside
// the three is drawn as solo.
std::size_t NamesDrawn(CardMode mode);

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
