/*
 * Tests how text input becomes a card request. ParseCardMode accepts solo, duo and squad in any
 * ASCII case, or the three Chinese captions. It refuses extra spaces, partial or longer words,
 * full-width letters and a lone character. CardModeName and CardModeCaption must read back through
 * it. BuildCardRequest converts UTF-8 names to UTF-16, keeps four name slots (empty where none was
 * given), passes the kill text through untouched and parses an optional signed time. A failure is
 * reported in check as an error plus the field it concerns.
 */
#include "card/card_request_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "card/card_mode.h"

namespace marrowby {
namespace {

TEST(ParseCardMode, EverySpellingAndNoOther) {
  struct Case {
    const char* text;
    std::optional<CardMode> mode;
  };
  const Case cases[] = {
      {"solo", CardMode::Solo},   {"SOLO", CardMode::Solo},   {"sOlO", CardMode::Solo},
      {"duo", CardMode::Duo},     {"Duo", CardMode::Duo},     {"squad", CardMode::Squad},
      {"SQUAD", CardMode::Squad}, {"单排", CardMode::Solo},   {"双排", CardMode::Duo},
      {"四排", CardMode::Squad},  {"", std::nullopt},         {"trio", std::nullopt},
      {"solo ", std::nullopt},    {" duo", std::nullopt},     {"squa", std::nullopt},
      {"squads", std::nullopt},   {"ＳＯＬＯ", std::nullopt}, {"四", std::nullopt},
      {"四排 ", std::nullopt},    {"0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCardMode(c.text), c.mode) << c.text;
}

TEST(ParseCardMode, NamesAndCaptionsReadBack) {
  for (const CardMode mode : {CardMode::Solo, CardMode::Duo, CardMode::Squad}) {
    EXPECT_EQ(ParseCardMode(CardModeName(mode)), mode);
    EXPECT_EQ(ParseCardMode(CardModeCaption(mode)), mode);
  }
  EXPECT_EQ(CardModeName(CardMode::Duo), "duo");
  EXPECT_EQ(CardModeCaption(CardMode::Squad), "四排");
  EXPECT_EQ(CardModeSpellings(), "solo, duo or squad (in any case), or 单排, 双排 or 四排");
}

TEST(BuildCardRequest, ConvertsTheTextsAndReadsModeAndTime) {
  // The kill text keeps its leading space, zeros and letter: nothing parses it here.
  const BuiltCardRequest built =
      BuildCardRequest({"四排", {"Tavi_小明", "", "夜行者"}, " 007x", "-86400"});
  ASSERT_TRUE(built.check.ok());
  EXPECT_EQ(built.request.mode, CardMode::Squad);
  EXPECT_EQ(built.request.playerNames[0], u"Tavi_小明");
  EXPECT_EQ(built.request.playerNames[1], u"");
  EXPECT_EQ(built.request.playerNames[2], u"夜行者");
  EXPECT_EQ(built.request.playerNames[3], u"");
  EXPECT_EQ(built.request.killText, u" 007x");
  EXPECT_EQ(built.time, -86400);

  // Five names are given and the fourth lands in slot 3. The time {} is absent, which leaves
  // built.time empty rather than failing.
  const BuiltCardRequest untimed = BuildCardRequest({"Duo", {"a", "b", "c", "d", "e"}, "1", {}});
  ASSERT_TRUE(untimed.check.ok());
  EXPECT_EQ(untimed.request.playerNames[3], u"d");
  EXPECT_FALSE(untimed.time);
  // A malformed sequence is drawn as U+FFFD, as everywhere else.
  EXPECT_EQ(BuildCardRequest({"solo", {"a\xFF"}, "1", {}}).request.playerNames[0], u"a\uFFFD");
}

TEST(BuildCardRequest, RefusesAnUnknownModeOrTime) {
  struct Case {
    const char* mode;
    std::optional<std::string_view> time;
    CardRequestError error;
    CardField field;
  };
  // With both the mode and the time bad, the mode is the one reported.
  const Case cases[] = {
      {"trio", "1", CardRequestError::UnknownMode, CardField::Mode},
      {"trio", "soon", CardRequestError::UnknownMode, CardField::Mode},
      {"solo", "soon", CardRequestError::BadTime, CardField::Time},
      {"solo", "", CardRequestError::BadTime, CardField::Time},
      {"solo", "+5", CardRequestError::BadTime, CardField::Time},
      {"solo", " 5", CardRequestError::BadTime, CardField::Time},
      {"solo", "9223372036854775808", CardRequestError::BadTime, CardField::Time},
      {"solo", "-9223372036854775808", CardRequestError::Valid, CardField::Mode},
  };
  for (const Case& c : cases) {
    const CardRequestCheck check = BuildCardRequest({c.mode, {"a"}, "1", c.time}).check;
    EXPECT_EQ(check.error, c.error) << c.mode << " " << c.time.value_or("(none)");
    EXPECT_EQ(check.field, c.field) << c.mode << " " << c.time.value_or("(none)");
  }
}

}  // namespace
}  // namespace marrowby
