/*
 * Checks the card request rules end to end. `Request` builds a request from a first name and a
 * kill text. `ValidateCardRequest` turns a request into a `CardRequestCheck` (error, field,
 * offending character), and `CardRequestRefusal` and `CardRequestErrorMessage` turn that check
 * into words. `FirstControlCharacter` and `ParseKillCount` are tested on their own as the two text
 * rules the validator rests on. `PlanCard` is checked against fixed seeds, both from a count of
 * seconds and from a caller-owned `CardRandom`, to show which figures each seed and mode yield and
 * how many draws each mode consumes.
 */
#include "card/card_request.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace marrowby {
namespace {

// Fills only the first player name and the kill text; the other three names stay empty, and the
// default Solo mode draws only the first name anyway.
CardRequest Request(std::u16string name, std::u16string kills, CardMode mode = CardMode::Solo) {
  CardRequest request;
  request.mode = mode;
  request.playerNames[0] = std::move(name);
  request.killText = std::move(kills);
  return request;
}

// The name is measured in UTF-16 code units, so 12 digits plus one astral character is 12 + 2 = 14
// units, which fails. A trailing space also counts toward the length. The name is judged before
// the kills, so a 14-unit name with an empty kill text reports `NameTooLong`. Kills go through
// `ParseKillCount`: a result of 0 (from "", "0", "abc", "+") is missing, and 100 or more is too
// large. Eleven nines saturate to the int32 maximum and fail too, while "-3", "１２" and "5x" pass.
TEST(ValidateCardRequest, FirstFailingRuleDecides) {
  struct Case {
    const char* name;
    std::u16string firstName;
    std::u16string killText;
    CardRequestError expected;
  };
  const Case cases[] = {
      {"13 units pass", std::u16string(13, u'a'), u"5", CardRequestError::Valid},
      {"14 units fail", std::u16string(14, u'a'), u"5", CardRequestError::NameTooLong},
      {"name checked before kills", std::u16string(14, u'a'), u"", CardRequestError::NameTooLong},
      {"astral character counts two", u"123456789012\U0001F414", u"5",
       CardRequestError::NameTooLong},
      {"trailing space counts", u"abcdefghijklm ", u"5", CardRequestError::NameTooLong},
      {"empty name passes", u"", u"3", CardRequestError::Valid},
      {"empty kills", u"abc", u"", CardRequestError::KillCountMissing},
      {"zero kills", u"abc", u"0", CardRequestError::KillCountMissing},
      {"letters only", u"abc", u"abc", CardRequestError::KillCountMissing},
      {"lone plus", u"abc", u"+", CardRequestError::KillCountMissing},
      {"99 passes", u"abc", u"99", CardRequestError::Valid},
      {"100 fails", u"abc", u"100", CardRequestError::KillCountTooLarge},
      {"eleven nines saturate", u"abc", u"99999999999", CardRequestError::KillCountTooLarge},
      {"negative passes", u"abc", u"-3", CardRequestError::Valid},
      {"fullwidth 12", u"abc", u"１２", CardRequestError::Valid},
      {"trailing letters", u"abc", u"5x", CardRequestError::Valid},
  };
  // The field is compared only for failing cases; passing cases leave it unchecked here.
  for (const auto& c : cases) {
    const CardRequestCheck check = ValidateCardRequest(Request(c.firstName, c.killText));
    EXPECT_EQ(check.error, c.expected) << c.name;
    if (c.expected == CardRequestError::NameTooLong) {
      EXPECT_EQ(check.field, CardField::Name1) << c.name;
    }
    if (c.expected == CardRequestError::KillCountMissing ||
        c.expected == CardRequestError::KillCountTooLarge) {
      EXPECT_EQ(check.field, CardField::Kills) << c.name;
    }
  }
}

// Names two to four are never measured for length, whatever the mode; at 300 units each they would
// fail if they were.
TEST(ValidateCardRequest, OnlyTheFirstNameIsMeasured) {
  for (CardMode mode : {CardMode::Solo, CardMode::Duo, CardMode::Squad}) {
    CardRequest request = Request(u"abc", u"5", mode);
    request.playerNames[1] = request.playerNames[2] = request.playerNames[3] =
        std::u16string(300, u'x');
    EXPECT_TRUE(ValidateCardRequest(request).ok());
  }
}

// A control character is judged before the card's rules, in every text the
// mode draws (card order, then the kill text) and in no other.
TEST(ValidateCardRequest, ControlCharactersInDrawnTextsNameTheirField) {
  // `character` holds the first offending UTF-16 unit, or 0 when the check found none.
  struct Case {
    const char* name;
    CardRequest request;
    CardRequestError error;
    CardField field;
    char16_t character;
  };
  const std::u16string tooLong(14, u'a');
  // Each request is aggregate-initialised as mode, names, kill text. Solo draws one name, Duo two
  // and Squad four. The texts are scanned as name 1, 2, 3, 4 and then the kill text, and the first
  // hit wins: a Squad with controls in names three and four reports `Name3`. The last case shows
  // that names the mode does not draw are skipped entirely, so the kill rule decides. A passing
  // request reports field `Mode` and character 0.
  const Case cases[] = {
      {"line break in the first name, before its length",
       {CardMode::Solo, {tooLong + u"\n"}, u"5"}, CardRequestError::ControlCharacter,
       CardField::Name1, u'\n'},
      {"before an empty kill text", {CardMode::Solo, {u"a\u0085"}, u""},
       CardRequestError::ControlCharacter, CardField::Name1, 0x85},
      {"the second name of a duo", {CardMode::Duo, {u"a", u"b\tc"}, u"5"},
       CardRequestError::ControlCharacter, CardField::Name2, u'\t'},
      {"card order: the third before the fourth",
       {CardMode::Squad, {u"a", u"b", u"c\u2028", u"d\r"}, u"5"},
       CardRequestError::ControlCharacter, CardField::Name3, 0x2028},
      {"a name before the kill text", {CardMode::Squad, {u"a", u"b", u"c", u"d\x7F"}, u"5\n"},
       CardRequestError::ControlCharacter, CardField::Name4, 0x7F},
      {"the kill text", {CardMode::Solo, {u"a"}, u"5\u009B"},
       CardRequestError::ControlCharacter, CardField::Kills, 0x9B},
      {"a name solo does not draw", {CardMode::Solo, {u"a", u"b\n"}, u"5"},
       CardRequestError::Valid, CardField::Mode, 0},
      {"names duo does not draw", {CardMode::Duo, {u"a", u"b", u"\n", u"\a"}, u"0"},
       CardRequestError::KillCountMissing, CardField::Kills, 0},
  };
  for (const Case& c : cases) {
    const CardRequestCheck check = ValidateCardRequest(c.request);
    EXPECT_EQ(check.error, c.error) << c.name;
    EXPECT_EQ(check.field, c.field) << c.name;
    EXPECT_EQ(check.character, c.character) << c.name;
  }
}

// For a control character or an unknown mode, the refusal opens with the front end's own name for
// the field. It calls U+000A a line break and U+0007 a control character, quoting the code point
// in hex. For the name and kill rules, the fixed sentence is returned and `fieldName` is ignored.
// A default check yields an empty string.
TEST(CardRequestRefusal, TheWordsOfEveryFrontEnd) {
  using E = CardRequestError;
  struct Case {
    CardRequestCheck check;
    const char* fieldName;
    std::string expected;
  };
  const Case cases[] = {
      {{E::ControlCharacter, CardField::Name2, u'\n'}, "name2",
       "name2 holds a line break (U+000A); it is drawn as one line, without control characters"},
      {{E::ControlCharacter, CardField::Kills, 0x7}, "the kill text",
       "the kill text holds a control character (U+0007); it is drawn as one line, without "
       "control characters"},
      {{E::UnknownMode, CardField::Mode}, "mode",
       "mode must be solo, duo or squad (in any case), or 单排, 双排 or 四排"},
      {{E::BadTime, CardField::Time}, "--time", "--time must be a whole number of seconds"},
      {{E::NameTooLong, CardField::Name1}, "ignored", "Steam说了名字不能太长，不然就不像真的吃鸡图！"},
      {{E::KillCountMissing, CardField::Kills}, "ignored", "击杀数不能为空！"},
      {{E::KillCountTooLarge, CardField::Kills}, "ignored", "击杀数只能小于100！"},
      {{}, "ignored", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CardRequestRefusal(c.check, c.fieldName), c.expected);
}

// Gives the UTF-16 sentence for each card rule; Valid maps to an empty string.
TEST(CardRequestErrorMessage, ExactTexts) {
  EXPECT_EQ(CardRequestErrorMessage(CardRequestError::NameTooLong),
            u"Steam说了名字不能太长，不然就不像真的吃鸡图！");
  EXPECT_EQ(CardRequestErrorMessage(CardRequestError::KillCountMissing), u"击杀数不能为空！");
  EXPECT_EQ(CardRequestErrorMessage(CardRequestError::KillCountTooLarge), u"击杀数只能小于100！");
  EXPECT_EQ(CardRequestErrorMessage(CardRequestError::ControlCharacter),
            u"不能含有换行符或其他控制字符！");
  EXPECT_TRUE(CardRequestErrorMessage(CardRequestError::Valid).empty());
}

// 500 leading zeros before the 8 must not overflow the accumulator; the parse still gives 8.
std::u16string LongZeroRunThen8() {
  std::u16string text(500, u'0');
  text.push_back(u'8');
  return text;
}

// The controls of C0, DEL and C1 and the two Unicode separators, each at
// the edges of its range; the characters around them pass.
TEST(FirstControlCharacter, FindsTheFirstLineBreakOrControl) {
  struct Case {
    std::u16string text;
    std::optional<char16_t> found;
  };
  // The NUL case is built with the length constructor, because a `char16_t` pointer would end the
  // string at the NUL. "\r\n" yields '\r' because the first control found is returned. The last
  // text lists neighbours of each range that must pass: space, tilde, U+00A0, U+2027, U+202A,
  // U+200B and U+FEFF.
  const Case cases[] = {
      {u"Tavi_小明 007", std::nullopt},
      {u"", std::nullopt},
      {u"a\nb", u'\n'},
      {u"a\r\nb", u'\r'},
      {std::u16string(1, u'\0') + u"x", u'\0'},
      {u"5\t", u'\t'},
      {u"\u001F", char16_t(0x1F)},
      {u"x\u007F", char16_t(0x7F)},
      {u"\u0080", char16_t(0x80)},
      {u"a\u0085b", char16_t(0x85)},
      {u"\u009F", char16_t(0x9F)},
      {u"a\u2028b\u2029", char16_t(0x2028)},
      {u"\u2029", char16_t(0x2029)},
      {u" ~\u00A0\u2027\u202A\u200B\uFEFF", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstControlCharacter(c.text), c.found);
}

// Parsing skips leading white space, including tab, newline, U+3000 and U+00A0. It then takes at
// most one '+' or '-', which must be directly followed by digits. Digits come from several Unicode
// decimal blocks and may be mixed: U+0969 then '1' gives 31. Parsing stops at the first non-digit,
// returns 0 when there is no digit, and clamps to the int32 limits instead of wrapping.
TEST(ParseKillCount, Values) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* name;
    std::u16string text;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"empty", u"", 0},
      {"leading zeros", u"007", 7},
      {"space first", u" 5", 5},
      {"tab, newline and ideographic space", u"\t\n\u30005", 5},
      {"no-break space", u"\u00A05", 5},
      {"space after sign stops", u"- 5", 0},
      {"rest ignored", u"5x9", 5},
      {"plus", u"+42", 42},
      {"minus", u"-3", -3},
      {"two signs", u"+-3", 0},
      {"unicode minus is no sign", u"\u22123", 0},
      {"fullwidth", u"１２", 12},
      {"fullwidth block edges", u"\uFF10\uFF19", 9},
      {"past the fullwidth block", u"\uFF1A", 0},
      {"arabic-indic", u"\u0664\u0662", 42},
      {"devanagari then ascii", u"\u09691", 31},
      {"mongolian", u"\u1819", 9},
      {"just before a block", u"\u065F", 0},
      {"superscript two is no digit", u"\u00B2", 0},
      {"int32 max", u"2147483647", kMax},
      {"one past max saturates", u"2147483648", kMax},
      {"int32 min", u"-2147483648", kMin},
      {"below min saturates", u"-99999999999999999999999", kMin},
      {"long zero run", LongZeroRunThen8(), 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseKillCount(c.text), c.expected) << c.name;
  }
}

// The kill, rank and health figures depend only on the seed, and the total is their sum: 58 + 143
// + 80 = 281. The template also depends on the mode: Solo gives 145 for both seeds, Duo 147 or
// 146, Squad 148 or 144. 1 << 32 has zero low bits, so it plans exactly like second 0.
TEST(PlanCard, KnownSeedsGiveKnownFigures) {
  struct Case {
    std::int64_t seconds;
    CardMode mode;
    std::int32_t kill, rank, health, total, templateId;
  };
  const Case cases[] = {
      {0, CardMode::Solo, 58, 143, 80, 281, 145},
      {0, CardMode::Duo, 58, 143, 80, 281, 147},
      {0, CardMode::Squad, 58, 143, 80, 281, 148},
      {1, CardMode::Solo, 61, 185, 100, 346, 145},
      {1, CardMode::Duo, 61, 185, 100, 346, 146},
      {1, CardMode::Squad, 61, 185, 100, 346, 144},
      // Only the low 32 bits seed the generator.
      {std::int64_t{1} << 32, CardMode::Duo, 58, 143, 80, 281, 147},
      {(std::int64_t{5} << 32) | 1, CardMode::Squad, 61, 185, 100, 346, 144},
  };
  for (const auto& c : cases) {
    const CardPlan plan = PlanCard(Request(u"abc", u"12", c.mode), c.seconds);
    EXPECT_EQ(plan.killScore, c.kill) << c.seconds;
    EXPECT_EQ(plan.rankScore, c.rank) << c.seconds;
    EXPECT_EQ(plan.healthScore, c.health) << c.seconds;
    EXPECT_EQ(plan.rewardTotal, c.total) << c.seconds;
    EXPECT_EQ(plan.templateId, c.templateId) << c.seconds << " mode " << int(c.mode);
  }
}

// The plan carries the mode, the names with their spaces and the kill text exactly as given; the
// fullwidth "００７" is not parsed into a number here.
TEST(PlanCard, CopiesTheRequestUnchanged) {
  const CardRequest request{
      CardMode::Squad, {u" 名字 ", u"b", u"from 游戏ID4", u"from 游戏ID3"}, u"００７"};
  const CardPlan plan = PlanCard(request, 1234567);
  EXPECT_EQ(plan.mode, CardMode::Squad);
  EXPECT_EQ(plan.playerNames, request.playerNames);
  EXPECT_EQ(plan.killText, u"００７");
}

// Planning with a given `CardRandom` advances it by exactly `draws` values: three for Solo, four
// for Duo and Squad. The next value from `used` must therefore equal the reference's value after
// the same number of draws.
TEST(PlanCard, DrawsConsumedPerMode) {
  struct Case {
    CardMode mode;
    int draws;
  };
  for (const Case& c : {Case{CardMode::Solo, 3}, Case{CardMode::Duo, 4}, Case{CardMode::Squad, 4}}) {
    CardRandom used;
    used.Seed(77);
    PlanCard(Request(u"abc", u"1", c.mode), used);
    CardRandom reference;
    reference.Seed(77);
    for (int i = 0; i < c.draws; ++i) reference.Next();
    EXPECT_EQ(used.Next(), reference.Next()) << "mode " << int(c.mode);
  }
}

// Across 5000 consecutive seconds, every figure stays in its range and the total is always the
// sum. Duo must produce both templates 146 and 147. `ASSERT` ends the loop at the first bad plan
// rather than reporting thousands.
TEST(PlanCard, FiguresStayInRangeOverManySeconds) {
  bool sawOdd = false, sawEven = false;
  for (std::int64_t t = 1700000000; t < 1700000000 + 5000; ++t) {
    const CardPlan plan = PlanCard(Request(u"a", u"1", CardMode::Duo), t);
    ASSERT_GE(plan.killScore, 20);
    ASSERT_LE(plan.killScore, 80);
    ASSERT_GE(plan.rankScore, 100);
    ASSERT_LE(plan.rankScore, 200);
    ASSERT_GE(plan.healthScore, 80);
    ASSERT_LE(plan.healthScore, 120);
    ASSERT_EQ(plan.rewardTotal, plan.killScore + plan.rankScore + plan.healthScore);
    sawOdd |= plan.templateId == 147;
    sawEven |= plan.templateId == 146;
  }
  EXPECT_TRUE(sawOdd && sawEven);
}

}  // namespace
}  // namespace marrowby
