/*
 * Tests XFixedText, a fixed-capacity UTF-16 buffer. Assign keeps at most N-1 characters,
 * AssignCounted may fill all N when it is given a count, and Append grows the text up to N
 * characters. Each check reads the result back through ExpectHolds.
 */
#include "info/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace marrowby {
namespace {

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

// Checks the characters up to the first NUL and the stored Length together, so a buffer whose
// length and contents disagree fails.
template <int N>
void ExpectHolds(const XFixedText<N>& text, const std::u16string& expected) {
  EXPECT_EQ(std::u16string(text.Get()), expected);
  EXPECT_EQ(text.Length(), std::int32_t(expected.size()));
}

TEST(FixedText, AssignKeepsAtMostNMinusOne) {
  XFixedText<33> text;
  ExpectHolds(text, u"");
  const std::u16string forty = Repeat(u'x', 40);
  ExpectHolds(text.Assign(forty.c_str()), Repeat(u'x', 32));
  ExpectHolds(text.Assign(u"short"), u"short");
  ExpectHolds(text.Assign(text.Get()), u"short");  // itself: unchanged
  ExpectHolds(text.Assign(nullptr), u"");

  XFixedText<512> url;
  const std::u16string long600 = Repeat(u'u', 600);
  ExpectHolds(url.Assign(long600.c_str()), Repeat(u'u', 511));
}

TEST(FixedText, AssignCountedAllowsExactlyN) {
  const std::u16string forty = Repeat(u'y', 40);
  struct Case {
    std::int32_t count;
    std::int32_t kept;
  };
  // The counts trace the rule against a capacity of 33. A count of exactly 33 keeps 33, a count of
  // 34 (over N) falls back to 32, and a count of zero or below keeps nothing. In every case "old"
  // is replaced.
  for (const Case c : {Case{33, 33}, Case{34, 32}, Case{5, 5}, Case{0, 0}, Case{-1, 0}}) {
    XFixedText<33> text(u"old");
    EXPECT_EQ(text.AssignCounted(forty.c_str(), c.count), c.kept) << c.count;
    ExpectHolds(text, Repeat(u'y', std::size_t(c.kept)));
  }
  XFixedText<33> text;
  EXPECT_EQ(text.AssignCounted(u"ab\0cd", 5), 2);  // stops at a NUL
  ExpectHolds(text, u"ab");
  // A source that is the buffer itself is refused: the result is 0 and "ab" stays as it was.
  EXPECT_EQ(text.AssignCounted(text.Get(), 1), 0);
  ExpectHolds(text, u"ab");
}

TEST(FixedText, AppendStopsAt511Characters) {
  XFixedText<512> text(u"abc");
  EXPECT_EQ(text.Append(u"def", 3), 3);
  ExpectHolds(text, u"abcdef");
  EXPECT_EQ(text.Append(nullptr, 3), 0);
  EXPECT_EQ(text.Append(u"x", 0), 0);
  EXPECT_EQ(text.Append(text.Get(), 6), 0);

  const std::u16string many = Repeat(u'z', 600);
  // The buffer already holds 6 characters, so only 505 more fit before 511. The rest of the 600 is
  // dropped, and the terminator stays at index 511.
  EXPECT_EQ(text.Append(many.c_str(), 600), 505);
  EXPECT_EQ(text.Length(), 511);
  EXPECT_EQ(text.Get()[511], 0);
  EXPECT_EQ(text.Append(u"q", 1), 1);  // 511 + 1 still fits the 512 limit
  EXPECT_EQ(text.Append(u"q", 1), 0);
  EXPECT_EQ(text.Length(), 512);
}

}  // namespace
}  // namespace marrowby
