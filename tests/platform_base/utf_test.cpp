/*
 * Checks the UTF-8 and UTF-16 converters. Mixed text that includes a code point above U+FFFF,
 * which is stored as a surrogate pair, must survive a round trip. Each listed malformed UTF-8 form
 * must decode to U+FFFD and fail validation. A lone surrogate must encode as U+FFFD, and the
 * length count must stop at the first NUL.
 */
#include "platform/base/utf.h"

#include <gtest/gtest.h>

namespace marrowby::platform {
namespace {

TEST(Utf, RoundTripsEveryPlane) {
  const std::u16string text = u"abc 吃鸡 \U0001F414 ０１２";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_EQ(Utf16ToUtf8(u"杀"), "\xE6\x9D\x80");
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string expected;
  };
  const Case cases[] = {
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"cut sequence at end", "a\xE6\x9D", u"a\uFFFD"},
      {"cut sequence mid text", "\xE6\x9Dz", u"\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"invalid lead", "\xFF", u"\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.name;
    EXPECT_FALSE(IsValidUtf8(c.utf8)) << c.name;
  }
  EXPECT_TRUE(IsValidUtf8("abc \xE5\x90\x83 \xF0\x9F\x90\x94 \xEF\xBF\xBD"));
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf, LengthStopsAtNul) {
  EXPECT_EQ(Utf16Length(nullptr), 0u);
  EXPECT_EQ(Utf16Length(u""), 0u);
  // The literal holds five units before its terminator, but the count stops at the embedded NUL,
  // giving 2.
  EXPECT_EQ(Utf16Length(u"ab\0cd"), 2u);
}

}  // namespace
}  // namespace marrowby::platform
