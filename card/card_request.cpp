/*
 * Checks a card request, words its refusals, and invents the card's figures. ValidateCardRequest
 * runs its checks in a fixed order and returns the first failure; the kill count is read by a
 * saturating parser that also accepts non-ASCII decimal digits through DigitValue. The message
 * functions turn a check into the dialog's words or a UTF-8 refusal. PlanCard draws from
 * CardRandom in a fixed order and then picks the template, so the same seed always gives the same
 * plan.
 */
#include "card/card_request.h"

#include <cstdio>

#include "platform/base/utf.h"
#include "platform/base/wide_scan.h"

namespace marrowby {
namespace {

// A 14-unit first name no longer looks like a real in-game name.
constexpr std::size_t kMaxNameUnits = 13;
// A parsed kill count above this fails as too large.
constexpr std::int32_t kMaxKills = 99;

// First code point of each block of ten decimal digits besides ASCII.
constexpr char16_t kDigitBlocks[] = {
    0x0660, 0x06F0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0C66, 0x0CE6,
    0x0D66, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x17E0, 0x1810, 0xFF10,
};

// The digit's value, or -1.
int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  for (char16_t start : kDigitBlocks) {
    // Each block covers ten consecutive code points starting at its listed value, so start + 7 has
    // the value 7.
    if (c >= start && c < start + 10) return c - start;
  }
  return -1;
}

}  // namespace

std::u16string_view CardRequestErrorMessage(CardRequestError error) {
  switch (error) {
    case CardRequestError::NameTooLong:
      return u"Steam说了名字不能太长，不然就不像真的吃鸡图！";
    case CardRequestError::KillCountMissing:
      return u"击杀数不能为空！";
    case CardRequestError::KillCountTooLarge:
      return u"击杀数只能小于100！";
    case CardRequestError::ControlCharacter:
      return u"不能含有换行符或其他控制字符！";
    case CardRequestError::UnknownMode:
    case CardRequestError::BadTime:
    // These errors have no dialog wording and get an empty view.
    case CardRequestError::Valid:
      break;
  }
  return {};
}

std::string CardRequestRefusal(const CardRequestCheck& check, std::string_view fieldName) {
  const std::string field(fieldName);
  switch (check.error) {
    case CardRequestError::ControlCharacter:
      return field + " holds " + ControlCharacterName(check.character) +
             "; it is drawn as one line, without control characters";
    case CardRequestError::UnknownMode:
      return field + " must be " + CardModeSpellings();
    case CardRequestError::BadTime:
      return field + " must be a whole number of seconds";
    // NameTooLong and the kill count errors use the dialog's own sentence converted to UTF-8,
    // without the field name; Valid gives an empty string.
    default:
      return platform::Utf16ToUtf8(CardRequestErrorMessage(check.error));
  }
}

std::int32_t ParseKillCount(std::u16string_view killText) {
  // Passing DigitValue lets the parser count digits from the listed blocks as well as ASCII ones.
  return platform::ParseSaturatedInt32(killText, DigitValue);
}

CardRequestCheck ValidateCardRequest(const CardRequest& request) {
  static constexpr CardField kNameFields[] = {CardField::Name1, CardField::Name2,
                                              CardField::Name3, CardField::Name4};
  // Only the names the mode draws are checked; duo checks indexes 0 and 1.
  for (std::size_t i = 0; i < NamesDrawn(request.mode); ++i) {
    if (const auto c = FirstControlCharacter(request.playerNames[i])) {
      return {CardRequestError::ControlCharacter, kNameFields[i], *c};
    }
  }
  if (const auto c = FirstControlCharacter(request.killText)) {
    return {CardRequestError::ControlCharacter, CardField::Kills, *c};
  }
  // Length is counted in UTF-16 units, and only the first name is limited.
  if (request.playerNames[0].size() > kMaxNameUnits) {
    return {CardRequestError::NameTooLong, CardField::Name1};
  }
  const std::int32_t kills = ParseKillCount(request.killText);
  // Zero covers text with no digits at all as well as a literal 0.
  if (kills == 0) return {CardRequestError::KillCountMissing, CardField::Kills};
  if (kills > kMaxKills) return {CardRequestError::KillCountTooLarge, CardField::Kills};
  return {};
}

std::optional<char16_t> FirstControlCharacter(std::u16string_view text) {
  for (const char16_t c : text) {
    // 0x7F..0x9F covers DEL together with the C1 range.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return c;
  }
  return std::nullopt;
}

std::string ControlCharacterName(char16_t character) {
  char code[8];
  // %04X pads to at least four hex digits, as in U+000A; a char16_t never needs more than four, so
  // 8 bytes hold the text and its terminator.
  std::snprintf(code, sizeof code, "U+%04X", unsigned(character));
  const bool lineBreak = character == u'\n' || character == u'\r' || character == 0x85 ||
                         character == 0x2028 || character == 0x2029;
  return std::string(lineBreak ? "a line break (" : "a control character (") + code + ")";
}

CardPlan PlanCard(const CardRequest& request, CardRandom& random) {
  CardPlan plan;
  plan.mode = request.mode;
  plan.playerNames = request.playerNames;
  plan.killText = request.killText;
  // The order of the draws is part of the result: kill, rank, health, coin.
  plan.killScore = random.Next() % 61 + 20;
  plan.rankScore = random.Next() % 101 + 100;
  plan.healthScore = random.Next() % 41 + 80;
  plan.rewardTotal = plan.killScore + plan.rankScore + plan.healthScore;
  switch (request.mode) {
    case CardMode::Duo:
      // The fourth draw acts as a coin: an odd value picks 147, an even one 146, and squad does
      // the same with 148 and 144.
      plan.templateId = random.Next() % 2 != 0 ? 147 : 146;
      break;
    case CardMode::Squad:
      plan.templateId = random.Next() % 2 != 0 ? 148 : 144;
      break;
    default:
      // Solo and any unknown mode make no fourth draw.
      plan.templateId = 145;
      break;
  }
  return plan;
}

CardPlan PlanCard(const CardRequest& request, std::int64_t nowSeconds) {
  CardRandom random;
  // The cast keeps the low 32 bits, so every call within the same second seeds the same sequence.
  random.Seed(static_cast<std::uint32_t>(nowSeconds));
  return PlanCard(request, random);
}

}  // namespace marrowby
