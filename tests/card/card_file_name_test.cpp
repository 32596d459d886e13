/*
 * Checks that CardFileName joins a player name and a kill text with an underscore, adds .jpg, and
 * turns the UTF-16 text into UTF-8 bytes. Path separators, a leading dot or dash, control
 * characters and bidi controls each become one underscore. A dot inside the text and the
 * characters next to the bidi range stay as they are. Long input is cut at a character boundary
 * within kMaxFileNameBytes, and the extension is kept.
 */
#include "card/card_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace marrowby {
namespace {

// One set of parameters: what names the case for gtest, and expected is the UTF-8 file name wanted
// from name and kills.
struct NameCase {
  const char* what;
  std::u16string name;
  std::u16string kills;
  std::string expected;
};

class CardFileNameCases : public testing::TestWithParam<NameCase> {};

TEST_P(CardFileNameCases, IsOneSafeFileInTheCurrentFolder) {
  const NameCase& c = GetParam();
  EXPECT_EQ(CardFileName(c.name, c.kills), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CardFileNameCases,
    testing::Values(
        NameCase{"plain", u"abc", u"12", "abc_12.jpg"},
        NameCase{"chinese", u"小明", u"7", "小明_7.jpg"},
        NameCase{"no name", u"", u"3", "_3.jpg"},
        NameCase{"slashes", u"../up", u"1/2", "_._up_1_2.jpg"},
        NameCase{"hidden file", u".profile", u"1", "_profile_1.jpg"},
        NameCase{"option-like", u"-rf", u"1", "_rf_1.jpg"},
        NameCase{"newline and tab", u"a\nb\tc", u"1\r", "a_b_c_1_.jpg"},
        NameCase{"DEL and C1", u"a\u007Fb\u0085", u"1", "a_b__1.jpg"},
        NameCase{"right-to-left override", u"abc\u202Egpj.exe", u"1", "abc_gpj.exe_1.jpg"},
        NameCase{"every bidi control", u"a\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069b",
                 u"\u200E1\u200F\u061C", "a________b__1__.jpg"},
        NameCase{"bidi neighbours kept", u"a\u2070\u202F\u2065b", u"1",
                 "a\u2070\u202F\u2065b_1.jpg"},
        NameCase{"dot inside kept", u"a.b", u"1", "a.b_1.jpg"},
        NameCase{"lone surrogate", std::u16string(1, char16_t(0xD800)), u"1", "\xEF\xBF\xBD_1.jpg"}),
    [](const testing::TestParamInfo<NameCase>& info) {
      // gtest parameter names may hold only letters, digits and underscores, so spaces and hyphens
      // in what become underscores; for example, right-to-left override gives
      // right_to_left_override.
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ' || c == '-') c = '_';
      }
      return name;
    });

TEST(CardFileName, LongTextIsCutAtACharacterBoundaryKeepingTheExtension) {
  // 3-byte characters: 83 of them make 249 bytes, a 84th would pass 251.
  const std::string cut = CardFileName(std::u16string(200, u'明'), u"");
  EXPECT_LE(cut.size(), kMaxFileNameBytes);
  EXPECT_EQ(cut, [] {
    std::string s;
    for (int i = 0; i < 83; ++i) s += "明";
    return s + ".jpg";
  }());

  // A kill text without bound (the request has none) still gives one file name.
  const std::string digits = CardFileName(u"a", std::u16string(100000, u'9'));
  // With one-byte digits the cut can fill the limit exactly: the a, the underscore, as many digits
  // as fit, then .jpg.
  EXPECT_EQ(digits.size(), kMaxFileNameBytes);
  EXPECT_EQ(digits.substr(0, 2), "a_");
  EXPECT_EQ(digits.substr(digits.size() - 4), ".jpg");
}

TEST(CardFileName, SurrogatePairsAreNeverSplit) {
  // 4-byte characters: 62 make 248 bytes; the 63rd would pass 251.
  std::u16string emoji;
  for (int i = 0; i < 100; ++i) emoji += u"\U0001F525";
  const std::string cut = CardFileName(emoji, u"");
  std::string expected;
  for (int i = 0; i < 62; ++i) expected += "\xF0\x9F\x94\xA5";
  EXPECT_EQ(cut, expected + ".jpg");
}

}  // namespace
}  // namespace marrowby
