/*
 * Checks the UTF-16 text helpers against tables of inputs and expected results. Wcstoul16 is
 * checked for its value and for how far it read. Wtoi16 is checked for signed decimal values
 * clamped to the int32 range. IsWSpace16 is checked for which characters count as white space.
 */
#include "info/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace marrowby {
namespace {

// Each row traces one parse. For example, "0x" in base 16 gives 0 with one character used: without
// a hex digit after the "x", only the leading zero is read.
TEST(WideText, Wcstoul16FollowsTheRuntimeRules) {
  struct Case {
    std::u16string text;
    int base;
    std::uint32_t value;
    std::size_t used;  // characters consumed, 0 when nothing was read
  };
  // The "-1" row gives 0xFFFFFFFF, because Wcstoul16 negates modulo 2^32 instead of clamping.
  // Wtoi16 below clamps instead.
  const Case cases[] = {
      {u"0000000A", 16, 10, 8},
      {u"  \t0x1f;", 16, 0x1F, 7},
      {u"\u30007", 10, 7, 2},              // ideographic space is white space
      {u"#0A", 16, 0, 0},                  // '#' is not a digit
      {u"12abc", 10, 12, 2},
      {u"fffffffff", 16, 0xFFFFFFFFu, 9},  // overflow saturates
      {u"99999999999", 10, 0xFFFFFFFFu, 11},
      {u"-1", 10, 0xFFFFFFFFu, 2},         // a minus sign negates modulo 2^32
      {u"-2147483648", 10, 0x80000000u, 11},
      {u"+5", 10, 5, 2},
      {u"0x", 16, 0, 1},                   // the '0' alone is the number
      {u"0xg", 16, 0, 1},
      {u"", 16, 0, 0},
      {u"-", 10, 0, 0},
      {u"017", 0, 15, 3},
      {u"0X1A", 0, 26, 4},
  };
  for (const auto& c : cases) {
    const char16_t* end = nullptr;
    EXPECT_EQ(Wcstoul16(c.text.c_str(), c.base, &end), c.value) << std::string(c.text.begin(), c.text.end());
    // The count used is the end pointer minus the start. For "  \t0x1f;" it is 7: the two spaces,
    // the tab and "0x1f" are read, and the ';' is not.
    EXPECT_EQ(std::size_t(end - c.text.c_str()), c.used) << std::string(c.text.begin(), c.text.end());
  }
  // Called without an end pointer, a null string reads as 0.
  EXPECT_EQ(Wcstoul16(nullptr, 10), 0u);
}

TEST(WideText, Wtoi16ReadsSignedDecimal) {
  // Out-of-range input saturates at INT32_MAX or INT32_MIN, as the "2147483648" and "-99999999999"
  // rows show. Text with no leading digits gives 0.
  const std::pair<std::u16string, std::int32_t> cases[] = {
      {u"10", 10},           {u" -25x", -25},          {u"+7", 7},
      {u"abc", 0},           {u"", 0},                 {u"2147483647", 2147483647},
      {u"2147483648", 2147483647}, {u"-2147483648", -2147483647 - 1},
      {u"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(Wtoi16(text.c_str()), value) << std::string(text.begin(), text.end());
  }
  EXPECT_EQ(Wtoi16(nullptr), 0);
}

TEST(WideText, WhiteSpaceIncludesUnicodeSpaces) {
  for (char16_t c : {u' ', u'\t', u'\n', u'\r', u'\v', u'\f', u'\u00A0', u'\u3000', u'\u2003'}) {
    EXPECT_TRUE(IsWSpace16(c)) << int(c);
  }
  // Zero-width characters are not white space: U+200B and the byte-order mark U+FEFF are in the
  // negative list.
  for (char16_t c : {u'a', u'=', u';', u'\0', u'\u200B', u'\uFEFF'}) {
    EXPECT_FALSE(IsWSpace16(c)) << int(c);
  }
}

}  // namespace
}  // namespace marrowby
