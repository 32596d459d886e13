/*
 * Builds the two-language refusal for a failed card check. The English always comes from
 * CardRequestRefusal with the URL label; the Chinese is picked by the error, and for any error not
 * singled out it is that same English text.
 */
#include "serve/refusal.h"

#include "platform/base/utf.h"

namespace marrowby::serve {
namespace {

// This order sets both ModePlaceholder's lists and the UnknownMode sentence, which reads exactly
// three entries.
constexpr CardMode kModes[] = {CardMode::Solo, CardMode::Duo, CardMode::Squad};

std::string Caption(CardMode mode) { return std::string(CardModeCaption(mode)); }
std::string Name(CardMode mode) { return std::string(CardModeName(mode)); }

}  // namespace

std::string ModePlaceholder() {
  std::string captions;
  std::string names;
  for (const CardMode mode : kModes) {
    // Separators go only between items: captions A, B, C and names x, y, z give "{A|B|C 或 x|y|z}".
    captions += (captions.empty() ? "" : "|") + Caption(mode);
    names += (names.empty() ? "" : "|") + Name(mode);
  }
  return "{" + captions + " 或 " + names + "}";
}

std::string PageFieldLabel(CardField field) {
  switch (field) {
    case CardField::Mode:
      return "模式";
    case CardField::Name1:
      return "游戏ID";
    case CardField::Name2:
      return "游戏ID2";
    case CardField::Name3:  // the dialog's field labelled 游戏ID4 gives the third name
      return "游戏ID4";
    case CardField::Name4:
      return "游戏ID3";
    case CardField::Kills:  // as the dialog names it in its refusals
      return "击杀数";
    case CardField::Time:
      break;
  }
  // Reached for Time and for any value the switch does not list.
  return "time";
}

std::string UrlFieldLabel(CardField field) {
  switch (field) {
    case CardField::Mode:
      return "the mode";
    case CardField::Kills:
      return "the kill text";
    case CardField::Time:
      return "time";
    default:
      // The name fields, counted from Name1: a field two places after it gives "name 3".
      return "name " + std::to_string(int(field) - int(CardField::Name1) + 1);
  }
}

Refusal CardCheckRefusal(const CardRequestCheck& check) {
  Refusal refusal;
  refusal.english = CardRequestRefusal(check, UrlFieldLabel(check.field));
  switch (check.error) {
    case CardRequestError::ControlCharacter:
      refusal.chinese = PageFieldLabel(check.field) +
                        platform::Utf16ToUtf8(CardRequestErrorMessage(check.error));
      break;
    case CardRequestError::UnknownMode:
      refusal.chinese = "模式只能是" + Caption(kModes[0]) + "、" + Caption(kModes[1]) + "或" +
                        Caption(kModes[2]) + "（也可写 " + Name(kModes[0]) + "、" +
                        Name(kModes[1]) + "、" + Name(kModes[2]) + "）。";
      break;
    case CardRequestError::BadTime:
      refusal.chinese = "time 必须是整秒数。";
      break;
    default:  // the card's own sentences, the same in both
      refusal.chinese = refusal.english;
      break;
  }
  return refusal;
}

}  // namespace marrowby::serve
