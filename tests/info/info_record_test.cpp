// The record base through the user record, which adds nothing to it but
// nine in-memory texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/user_info.h"
#include "platform/base/utf.h"
#include "record_test_util.h"

namespace marrowby {
namespace {

using test::FromHex;
using test::Serialize;
using test::TextOf;
using test::Utf16Le;

// Scrambled form of style 0x400, from a separate implementation of the
// checksum and the scrambling passes.
const char kScrambled400[] =
    "fffdfdff24000000762d6491c662517327592c2cfc2b8d534f7150878eb72fb3a1fd8aaf886fc13f5bf98474"
    "7827";

// Each case starts from style 7. An empty value or a missing style key leaves 7. A bare '#' or
// non-hex digits give 0. Ten hex digits still give 0xFFFFFFFF.
TEST(InfoStyle, ParseTextReadsHexWithAnOptionalHash) {
  struct Case {
    std::u16string text;
    std::uint32_t style;
  };
  const Case cases[] = {
      {u"style=#0000000A;", 10},    {u"style=400;", 0x400},       {u"style=0x10;", 0x10},
      {u"style=#ffffffffff;", 0xFFFFFFFFu},                       {u"style=;", 7},
      {u"app=1;", 7},               {u"style=#;", 0},             {u"style=zz;", 0},
      {u"x=1;\r\nstyle = #20 ;", 0},  // " #20 ": the '#' is not leading, so no digits
  };
  for (const auto& c : cases) {
    CUserInfo info;
    info.SetStyle(7);
    // ParseText reports success even when it reads no style; only a null text returns false.
    EXPECT_TRUE(info.ParseText(c.text.c_str()));
    EXPECT_EQ(info.GetStyle(), c.style) << platform::Utf16ToUtf8(c.text);
  }
  CUserInfo info;
  EXPECT_FALSE(info.ParseText(nullptr));
}

TEST(InfoStyle, BitOperations) {
  CUserInfo info;
  // HasStyle asks whether all given bits are set, so asking for no bits is true on a fresh record.
  // With 0x401 set, 0x402 is false because bit 0x2 is clear.
  EXPECT_TRUE(info.HasStyle(0));
  info.AddStyle(0x401);
  EXPECT_TRUE(info.HasStyle(0x400));
  EXPECT_FALSE(info.HasStyle(0x402));
  info.RemoveStyle(0x1);
  EXPECT_EQ(info.GetStyle(), 0x400u);
}

TEST(InfoStyle, WriteTextWritesTheEighteenCharacterLine) {
  CUserInfo info;
  char16_t buffer[32];
  // Style 0 writes no line. The 18 characters are the 16 of "style=#00000400;" plus CR LF, and no
  // terminator is counted.
  EXPECT_EQ(info.WriteText(buffer, 32), 0u);
  info.SetStyle(0x400);
  ASSERT_EQ(info.WriteText(buffer, 32), 18u);
  EXPECT_EQ(std::u16string(buffer, 18), u"style=#00000400;\r\n");
  EXPECT_EQ(info.WriteText(nullptr, 32), 0u);
  EXPECT_EQ(info.WriteText(buffer, 0), 0u);
}

TEST(InfoStyle, WriteTextNeverPassesTheRoom) {
  CUserInfo info;
  info.SetStyle(0x400);
  // With room below 18, the entry is dropped but CR LF is still written once at least 2 characters
  // fit. The '#' fill past the room must stay untouched.
  for (std::uint32_t room : {17u, 16u, 2u, 1u}) {
    std::u16string buffer(24, u'#');
    const std::uint32_t n = info.WriteText(buffer.data(), room);
    EXPECT_EQ(buffer.substr(0, n), room >= 2 ? u"\r\n" : u"") << room;
    EXPECT_EQ(buffer.substr(room), std::u16string(24 - room, u'#')) << room;
  }
}

TEST(InfoBytes, SerializesBothForms) {
  CUserInfo info;
  // The plain form is the FF FE mark followed by UTF-16LE text, so an empty record takes 2 bytes.
  // The scrambled form of an empty record is its 10-byte header alone.
  EXPECT_EQ(Serialize(info, false), FromHex("fffe"));
  EXPECT_EQ(Serialize(info, true), FromHex("fffdfdff000000000000"));

  info.SetStyle(0x400);
  std::vector<std::uint8_t> plain = FromHex("fffe");
  for (std::uint8_t b : Utf16Le(u"style=#00000400;\r\n")) plain.push_back(b);
  EXPECT_EQ(Serialize(info, false), plain);
  EXPECT_EQ(Serialize(info, true), FromHex(kScrambled400));

  std::uint8_t small[10];
  // Room too small for the header (9 of 10 bytes) or for the mark (1 of 2 bytes) gives 0, not a
  // partial block.
  EXPECT_EQ(info.SerializeBytes(small, 9, true), 0u);
  EXPECT_EQ(info.SerializeBytes(small, 1, false), 0u);
  EXPECT_EQ(info.SerializeBytes(nullptr, 100, true), 0u);
}

TEST(InfoBytes, SerializesTheSameAtAnOddAddress) {
  CUserInfo info;
  info.SetStyle(0x400);
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (bool scramble : {false, true}) {
    SCOPED_TRACE(scramble ? "scrambled" : "plain");
    [&] {
      std::vector<std::uint8_t> buffer(200, 0xAA);
      // Writing from buffer+1 makes every multi-byte value unaligned. The bytes must still match
      // the aligned output exactly.
      const std::uint32_t n = info.SerializeBytes(buffer.data() + 1, 199, scramble);
      EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 1, buffer.begin() + 1 + n),
                Serialize(info, scramble));
    }();
  }
}

TEST(InfoBytes, SerializeStaysInsideTheCapacity) {
  CUserInfo info;
  info.SetStyle(0x400);
  // Room for 5 characters: the entry does not fit, its line end does.
  std::vector<std::uint8_t> buffer(40, 0xAA);
  // Of 20 bytes, the header takes 10, leaving room for 5 characters. The 18-character entry is
  // dropped and its 2-character line end kept, giving 10 + 4 = 14 bytes.
  EXPECT_EQ(info.SerializeBytes(buffer.data(), 20, true), 14u);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 20, buffer.end()),
            std::vector<std::uint8_t>(20, 0xAA));
  CUserInfo back;
  EXPECT_TRUE(back.ParseBytes(buffer.data(), 14));
}

TEST(InfoBytes, ParsesWhatItWrites) {
  CUserInfo info;
  info.SetStyle(0x12345678);
  for (bool scramble : {false, true}) {
    const std::vector<std::uint8_t> bytes = Serialize(info, scramble);
    CUserInfo back;
    back.SetUserText1(u"kept");
    // Parsing takes the style from the block and leaves the in-memory texts as they were.
    ASSERT_TRUE(back.ParseBytes(bytes.data(), bytes.size())) << scramble;
    EXPECT_EQ(back.GetStyle(), 0x12345678u);
    EXPECT_EQ(std::u16string(back.GetUserText1()), u"kept");
  }
}

// Every block is an exact-size heap copy: a read past its end is caught
// under ASan.
TEST(InfoBytes, RefusesDamagedScrambledBlocks) {
  const std::vector<std::uint8_t> good = FromHex(kScrambled400);
  auto truncated = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good.begin(), good.begin() + n);
  };
  auto withLength = [&](std::uint32_t length) {
    // Bytes 4 to 7 are overwritten with a little-endian length, so the body size the header claims
    // no longer matches the block.
    std::vector<std::uint8_t> b(good);
    if (b.size() < 10) return b;  // never: keeps GCC's overflow warning quiet at -O3
    for (int i = 0; i < 4; ++i) b[4 + i] = std::uint8_t(length >> (8 * i));
    return b;
  };
  auto flipped = [&](std::size_t at) {
    std::vector<std::uint8_t> b(good);
    // Flips the lowest bit at the given offset: offset 8 lies in the header, offset 20 in the
    // body.
    b[at] ^= 0x01;
    return b;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> block;
  };
  const Case cases[] = {
      {"empty body", FromHex("fffdfdff000000000000")},
      {"magic only", truncated(4)},
      {"header cut", truncated(9)},
      {"body cut by one byte", truncated(good.size() - 1)},
      {"header only", truncated(10)},
      {"length past the block", withLength(38)},
      {"length near 4 GiB", withLength(0xFFFFFFF8u)},
      {"body byte changed", flipped(20)},
      {"checksum changed", flipped(8)},
  };
  for (const auto& c : cases) {
    CUserInfo info;
    info.SetStyle(5);
    // Each block gets its own exactly sized copy. After every refusal the style must still be 5.
    std::vector<std::uint8_t> block(c.block);
    EXPECT_FALSE(info.ParseBytes(block.data(), block.size())) << c.what;
    EXPECT_EQ(info.GetStyle(), 5u) << c.what;
  }
  CUserInfo info;
  EXPECT_FALSE(info.ParseBytes(nullptr, 10));
}

TEST(InfoBytes, ReadsAShorterLengthFromALongerBlock) {
  // Bytes after the body (as in a resource padded by its carrier) are ignored.
  std::vector<std::uint8_t> block = FromHex(kScrambled400);
  // Three extra bytes follow the body. The parser reads only as far as the length in the header
  // and ignores them.
  block.insert(block.end(), {0x41, 0x00, 0x42});
  CUserInfo info;
  EXPECT_TRUE(info.ParseBytes(block.data(), block.size()));
  EXPECT_EQ(info.GetStyle(), 0x400u);
}

TEST(InfoBytes, PlainBlocksEndAtTheirLastByte) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> block;
    std::uint32_t style;
  };
  auto plain = [](std::initializer_list<std::uint8_t> head, const std::u16string& text,
                  std::initializer_list<std::uint8_t> tail) {
    std::vector<std::uint8_t> b(head);
    for (std::uint8_t x : Utf16Le(text)) b.push_back(x);
    b.insert(b.end(), tail);
    return b;
  };
  // A plain block needs neither a mark nor a NUL. An odd final byte is dropped, and a NUL ends the
  // text. An entry without its ';' is not applied. Two zero bytes after the mark read as a NUL
  // first character, so nothing is parsed.
  const Case cases[] = {
      {"mark, no NUL", plain({0xFF, 0xFE}, u"style=#0000000A;", {}), 10},
      {"no mark", plain({}, u"style=#0000000B;", {}), 11},
      {"odd byte count", plain({0xFF, 0xFE}, u"style=C;", {0x7A}), 12},
      {"NUL inside", plain({0xFF, 0xFE}, u"style=D;", {0, 0, 's', 0}), 13},
      {"cut before the terminator", plain({0xFF, 0xFE}, u"style=E", {}), 5},
      {"UTF-32 mark read as text", plain({0xFF, 0xFE, 0, 0}, u"style=F;", {}), 5},
      {"mark alone", plain({0xFF, 0xFE}, u"", {}), 5},
      {"one byte", plain({0x41}, u"", {}), 5},
  };
  for (const auto& c : cases) {
    CUserInfo info;
    info.SetStyle(5);
    std::vector<std::uint8_t> block(c.block);
    EXPECT_TRUE(info.ParseBytes(block.data(), block.size())) << c.what;
    EXPECT_EQ(info.GetStyle(), c.style) << c.what;
  }
  CUserInfo info;
  const std::uint8_t none = 0;
  // A zero-length block parses as an empty text and succeeds.
  EXPECT_TRUE(info.ParseBytes(&none, 0));
}

TEST(UserInfo, TextsAreCutAndStayInMemory) {
  CUserInfo info;
  const std::u16string forty(40, u'名');
  // The setter returns the stored text, with 40 characters cut to 32.
  EXPECT_EQ(std::u16string(info.SetUserText3(forty.c_str())), std::u16string(32, u'名'));
  EXPECT_EQ(std::u16string(info.GetUserText3()), std::u16string(32, u'名'));
  EXPECT_EQ(std::u16string(info.SetUserText3(nullptr)), u"");

  // Each number reaches its own field.
  using Set = const char16_t* (CUserInfo::*)(const char16_t*);
  using Get = const char16_t* (CUserInfo::*)() const;
  const std::pair<Set, Get> accessors[] = {
      {&CUserInfo::SetUserText1, &CUserInfo::GetUserText1},
      {&CUserInfo::SetUserText2, &CUserInfo::GetUserText2},
      {&CUserInfo::SetUserText3, &CUserInfo::GetUserText3},
      {&CUserInfo::SetUserText4, &CUserInfo::GetUserText4},
      {&CUserInfo::SetUserText5, &CUserInfo::GetUserText5},
      {&CUserInfo::SetUserText6, &CUserInfo::GetUserText6},
      {&CUserInfo::SetUserText7, &CUserInfo::GetUserText7},
      {&CUserInfo::SetUserText8, &CUserInfo::GetUserText8},
      {&CUserInfo::SetUserText9, &CUserInfo::GetUserText9},
  };
  // Range loops: GCC's bounds sanitizer misreads indexed member-pointer calls.
  char16_t digit = u'1';
  // Each setter gets its own text, text1 to text9, so a setter that wrote to another field would
  // show up in the reading loop below.
  for (const auto& [set, get] : accessors) (info.*set)((u"text" + std::u16string(1, digit++)).c_str());
  digit = u'1';
  for (const auto& [set, get] : accessors) {
    EXPECT_EQ(std::u16string((info.*get)()), u"text" + std::u16string(1, digit++));
  }

  // Only the style travels.
  info.SetStyle(0x400);
  // Even with nine texts set, the text form holds only the style line.
  EXPECT_EQ(TextOf(info), u"style=#00000400;\r\n");
}

TEST(UserInfo, ReleaseDestroysAHeapRecord) {
  IInfo* info = new CUserInfo;
  info->Release();  // ASan reports a leak if it did not
}

}  // namespace
}  // namespace marrowby
