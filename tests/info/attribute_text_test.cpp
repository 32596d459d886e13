/*
 * Tests the attribute-text helpers with tables of inputs: ReadAttribute finding a key=value; entry
 * in UTF-16 text, WriteAttribute and WriteAttributeLine writing entries only when they fit, the
 * hex and decimal formatters against printf, the byte-order-mark classifier, the info checksum,
 * the reversible byte scrambler and the cache-buster suffix. Guard characters placed after each
 * destination show any write past the room given.
 */
#include "info/attribute_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/utf.h"

namespace marrowby {
namespace {

// Used in failure messages so a case prints its input readably.
std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

TEST(ReadAttribute, FindsWholeKeysOnly) {
  struct Case {
    std::u16string text;
    std::u16string key;
    bool found;
    std::u16string value;
    std::size_t next;  // offset of the returned position
  };
  // A miss still returns a non-null position into the text, as the next column shows; for example
  // "config2=b;" with key "config" stops at 6, just after the partial match, and "app=;" gives
  // length 0 but steps past the ';' to 5.
  const Case cases[] = {
      {u"app=test;", u"app", true, u"test", 9},
      {u"config2=b;", u"config", false, u"", 6},      // a longer key is not this key
      {u"apps=1;app=2;", u"app", true, u"2", 13},
      {u"app x=y;", u"app", true, u"y", 8},            // white space may end the key
      {u"app = x ;", u"app", true, u" x ", 9},         // no trimming
      {u"xapp=1;", u"app", false, u"", 4},
      {u"a=1;\r\napp=2;", u"app", true, u"2", 12},     // a line break may start it
      {u"k=line1\r\nline2;", u"k", true, u"line1\r\nline2", 15},
      {u"app=;", u"app", false, u"", 5},               // empty value: length 0
      {u"name=x;app", u"app", false, u"", 10},         // key at the very end
      {u"app=", u"app", false, u"", 3},                // no terminator
      {u"app", u"app", false, u"", 3},
      {u"app;=1;", u"app", false, u"", 3},             // ';' neither separates nor spaces
      {u"", u"app", false, u"", 0},
      {u"名称=测试;", u"名称", true, u"测试", 6},
  };
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const auto& c : cases) {
    [&] {
      // Starting with '?' and length -1 makes an untouched output visible: length must be set to
      // the value size even on a miss.
      char16_t dest[64] = {u'?'};
      std::int32_t length = -1;
      const char16_t* next =
          ReadAttribute(dest, 64, &length, c.text.c_str(), c.key.c_str(), u'=', u';');
      ASSERT_NE(next, nullptr) << U8(c.text);
      EXPECT_EQ(length, std::int32_t(c.value.size())) << U8(c.text);
      if (c.found) {
        EXPECT_EQ(std::u16string(dest), c.value) << U8(c.text);
      }
      EXPECT_EQ(std::size_t(next - c.text.c_str()), c.next) << U8(c.text);
    }();
  }
}

TEST(ReadAttribute, CutsAValueToTheDestination) {
  // 100 characters into a 64-unit scratch: 63 kept, the guard after it intact.
  const std::u16string text = u"k=" + std::u16string(100, u'v') + u";rest";
  char16_t dest[65];
  dest[64] = u'G';
  std::int32_t length = 0;
  const char16_t* next = ReadAttribute(dest, 64, &length, text.c_str(), u"k", u'=', u';');
  EXPECT_EQ(length, 63);
  EXPECT_EQ(std::u16string(dest), std::u16string(63, u'v'));
  EXPECT_EQ(dest[64], u'G');
  // Even when the value is cut, next skips all 100 characters and the ';'.
  EXPECT_EQ(std::u16string(next), u"rest");

  // A one-unit destination holds only the terminator: the call still succeeds, length becomes 0
  // and one[0] becomes NUL.
  char16_t one[1] = {u'x'};
  EXPECT_NE(ReadAttribute(one, 1, &length, text.c_str(), u"k", u'=', u';'), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(one[0], 0);
}

TEST(ReadAttribute, RefusesBadArguments) {
  char16_t dest[8];
  std::int32_t length = 5;
  const char16_t* text = u"a=1;";
  EXPECT_EQ(ReadAttribute(nullptr, 8, &length, text, u"a", u'=', u';'), nullptr);
  // Length is reset to 0 even when the call is refused.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(ReadAttribute(dest, 0, &length, text, u"a", u'=', u';'), nullptr);
  EXPECT_EQ(ReadAttribute(dest, 8, &length, nullptr, u"a", u'=', u';'), nullptr);
  EXPECT_EQ(ReadAttribute(dest, 8, &length, text, nullptr, u'=', u';'), nullptr);
  EXPECT_EQ(ReadAttribute(dest, 8, &length, text, u"a", 0, u';'), nullptr);
  EXPECT_EQ(ReadAttribute(dest, 8, &length, text, u"a", u'=', 0), nullptr);
  // An empty key is not a refusal: the text itself comes back with length 0.
  EXPECT_EQ(ReadAttribute(dest, 8, &length, text, u"", u'=', u';'), text);
  EXPECT_EQ(length, 0);
  // A null length pointer is allowed.
  EXPECT_NE(ReadAttribute(dest, 8, nullptr, text, u"a", u'=', u';'), nullptr);
}

TEST(WriteAttribute, WritesOnlyWhenTheEntryFits) {
  char16_t buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // "key=value;" is 10 characters.
  EXPECT_EQ(WriteAttribute(buffer, 9, u"key", u"value", -1, u'=', u';'), 0u);
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(WriteAttribute(buffer, 10, u"key", u"value", -1, u'=', u';'), 10u);
  EXPECT_EQ(std::u16string(buffer, 11), u"key=value;#");  // no NUL written
  // A value length of 2 takes "va", so 7 units are written; -1 takes the whole value.
  EXPECT_EQ(WriteAttribute(buffer, 16, u"key", u"value", 2, u'=', u';'), 7u);
  EXPECT_EQ(std::u16string(buffer, 7), u"key=va;");

  EXPECT_EQ(WriteAttribute(nullptr, 16, u"k", u"v", -1, u'=', u';'), 0u);
  EXPECT_EQ(WriteAttribute(buffer, 0, u"k", u"v", -1, u'=', u';'), 0u);
  // An empty or null key, or a null value, writes nothing and returns 0.
  EXPECT_EQ(WriteAttribute(buffer, 16, u"", u"v", -1, u'=', u';'), 0u);
  EXPECT_EQ(WriteAttribute(buffer, 16, nullptr, u"v", -1, u'=', u';'), 0u);
  EXPECT_EQ(WriteAttribute(buffer, 16, u"k", nullptr, -1, u'=', u';'), 0u);
}

TEST(WriteAttribute, LinesNeverPassTheRoom) {
  // "k=v;" + CR LF needs 6. Guards after the room show any overrun.
  struct Case {
    std::size_t room;
    std::u16string written;
  };
  // Room 5 or 2 fits only CR LF, so the entry is dropped but the line break still written; room 1
  // fits neither.
  const Case cases[] = {
      {6, u"k=v;\r\n"}, {5, u"\r\n"}, {2, u"\r\n"}, {1, u""}, {0, u""},
  };
  for (const auto& c : cases) {
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const std::size_t n = WriteAttributeLine(buffer, c.room, u"k", u"v", -1);
    EXPECT_EQ(std::u16string(buffer, n), c.written) << c.room;
    for (std::size_t i = c.room; i < 8; ++i) EXPECT_EQ(buffer[i], u'#') << c.room;
  }
}

// Hex is always eight upper-case digits; decimal follows %d, and INT_MIN's 11 characters plus NUL
// fit the 12-unit buffer.
TEST(NumberFormats, MatchPrintf) {
  char16_t out[12];
  for (std::uint32_t v : {0u, 10u, 0x400u, 0xFFFFFFFFu, 0x89ABCDEFu}) {
    char expected[12];
    std::snprintf(expected, sizeof expected, "%08X", v);
    EXPECT_EQ(FormatHex8(out, v), 8u);
    EXPECT_EQ(U8(out), expected);
  }
  for (std::int32_t v : {0, 3, -1, 2147483647, -2147483647 - 1}) {
    char expected[12];
    const int n = std::snprintf(expected, sizeof expected, "%d", v);
    EXPECT_EQ(FormatDecimal(out, v), std::size_t(n));
    EXPECT_EQ(U8(out), expected);
  }
}

TEST(DetectTextMark, ClassifiesInOrderAndStaysInsideTheBlock) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int kind;
  };
  // The longer four-byte marks are tested first: FF FE 00 00 gives 4, not 2, while FF FE followed
  // by other bytes gives 2; a prefix shorter than its mark gives 0.
  const Case cases[] = {
      {{0xEF, 0xBB, 0xBF, 'a'}, 1}, {{0xFF, 0xFE, 0x00, 0x00}, 4}, {{0x00, 0x00, 0xFE, 0xFF}, 5},
      {{0xFF, 0xFE, 'a', 0x00}, 2}, {{0xFE, 0xFF, 0x00, 'a'}, 3}, {{'a', 0x00}, 0},
      {{0xFF, 0xFE}, 2},            // too short to be UTF-32
      {{0xEF, 0xBB}, 0},            {{0xFF}, 0},                  {{}, 0},
  };
  for (const auto& c : cases) {
    // An exact-size heap copy, so a read past the block is caught by ASan.
    std::vector<std::uint8_t> block(c.bytes);
    EXPECT_EQ(DetectTextMark(block.data(), block.size()), c.kind) << block.size();
  }
  // A null block gives 0 whatever size is claimed.
  EXPECT_EQ(DetectTextMark(nullptr, 4), 0);
}

TEST(InfoChecksum, MatchesTheCheckValue) {
  const std::uint8_t abc[] = {0x61, 0x62, 0x63};
  EXPECT_EQ(InfoChecksum(0, abc, 3), 0x60EE);
  // Zero length or null data returns the seed unchanged.
  EXPECT_EQ(InfoChecksum(0x1234, abc, 0), 0x1234);
  EXPECT_EQ(InfoChecksum(0x1234, nullptr, 3), 0x1234);
  // Feeding in two parts with the first result as seed gives the same sum.
  EXPECT_EQ(InfoChecksum(InfoChecksum(0, abc, 1), abc + 1, 2), 0x60EE);
}

TEST(Scramble, MatchesReferenceBytesAndUndoes) {
  // References computed by a separate implementation of the pass steps.
  struct Case {
    std::vector<std::uint8_t> plain;
    std::uint32_t key;
    unsigned passes;
    std::vector<std::uint8_t> scrambled;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, 0x11223344, 1, {0xb6, 0x62, 0xf0, 0xa3, 0x30}},
      {{0, 0, 0, 0, 0, 0}, 0xA1B2C3D4, 5, {0x66, 0xe8, 0xa0, 0x87, 0x5e, 0x20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.passes << " passes, key " << std::hex << c.key);
    // Each case scrambles a copy, compares it with the stored bytes, then unscrambles and expects
    // the plain bytes back, so both directions are pinned.
    [&] {
      std::vector<std::uint8_t> bytes(c.plain);
      ASSERT_TRUE(ScrambleInfoBytes(bytes.data(), bytes.size(), c.key, c.passes));
      EXPECT_EQ(bytes, c.scrambled);
      ASSERT_TRUE(UnscrambleInfoBytes(bytes.data(), bytes.size(), c.key, c.passes));
      EXPECT_EQ(bytes, c.plain);
    }();
  }
  // One byte: both chains are empty, only the key bytes 2 and 3 apply.
  std::uint8_t one = 0x0F;
  ASSERT_TRUE(ScrambleInfoBytes(&one, 1, 0xAABBCCDD, 1));
  // 0x0F ^ 0xBB is 0xB4, then ^ 0xAA gives 0x1E; unscrambling with the same key and pass count
  // restores 0x0F.
  EXPECT_EQ(one, 0x0F ^ 0xBB ^ 0xAA);
  ASSERT_TRUE(UnscrambleInfoBytes(&one, 1, 0xAABBCCDD, 1));
  EXPECT_EQ(one, 0x0F);
}

TEST(Scramble, RefusesEmptyInput) {
  std::uint8_t b[2] = {1, 2};
  EXPECT_FALSE(ScrambleInfoBytes(nullptr, 2, 1, 3));
  EXPECT_FALSE(ScrambleInfoBytes(b, 0, 1, 3));
  // Zero passes is refused like zero length.
  EXPECT_FALSE(ScrambleInfoBytes(b, 2, 1, 0));
  EXPECT_FALSE(UnscrambleInfoBytes(nullptr, 2, 1, 3));
  EXPECT_FALSE(UnscrambleInfoBytes(b, 0, 1, 3));
  EXPECT_FALSE(UnscrambleInfoBytes(b, 2, 1, 0));
  // A refused call leaves the buffer untouched.
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 2);
}

TEST(CacheBuster, SameSecondGivesTheSameSuffix) {
  char16_t first[1024], second[1024];
  std::time_t before, after;
  // The suffix follows the clock, so the pair of calls is repeated until time() reads the same
  // second before and after them.
  do {
    before = std::time(nullptr);
    ASSERT_TRUE(AppendCacheBuster(u"http://h/a?x=1", first, 1024));
    ASSERT_TRUE(AppendCacheBuster(u"http://h/a?x=1", second, 1024));
    after = std::time(nullptr);
  } while (before != after);
  EXPECT_EQ(std::u16string(first), std::u16string(second));

  const std::u16string text(first);
  const std::u16string prefix = u"http://h/a?x=1?ts=800";  // appended even after a query
  ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << U8(text);
  const std::u16string number = text.substr(prefix.size());
  ASSERT_FALSE(number.empty());
  // The number after the fixed "?ts=800" has one to five digits and is at most 32767.
  ASSERT_LE(number.size(), 5u);
  EXPECT_LE(std::stoi(U8(number)), 32767);
}

TEST(CacheBuster, RefusesADestinationTooSmall) {
  // "u?ts=800" + up to 5 digits + NUL: 14 units always suffice, 8 never do.
  char16_t dest[16];
  std::fill(std::begin(dest), std::end(dest), u'#');
  EXPECT_FALSE(AppendCacheBuster(u"u", dest, 8));
  // A refused call writes nothing, not even a terminator.
  EXPECT_EQ(dest[0], u'#');
  EXPECT_TRUE(AppendCacheBuster(u"u", dest, 14));
  EXPECT_FALSE(AppendCacheBuster(nullptr, dest, 16));
  EXPECT_FALSE(AppendCacheBuster(u"u", nullptr, 16));
}

}  // namespace
}  // namespace marrowby
