#include "platform/base/console_output.h"

#include <gtest/gtest.h>

#include <string>

namespace marrowby::platform {
namespace {

// The console writer holds back a sequence cut at the end of a write.
TEST(ConsoleOutput, WholeUtf8LengthStopsBeforeACutSequence) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t whole;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"whole 3-byte", "a\xE5\x90\x83", 4},          // a吃
      {"3-byte cut after 2", "a\xE5\x90", 1},
      {"3-byte cut after 1", "a\xE5", 1},
      {"whole 4-byte", "\xF0\x9F\x90\x94", 4},        // U+1F414
      {"4-byte cut after 3", "ab\xF0\x9F\x90", 2},
      {"whole 2-byte", "\xC3\xA9", 2},
      {"2-byte cut", "x\xC3", 1},
      {"stray continuation bytes", "a\x80\x80\x80\x80", 5},
      {"invalid lead", "a\xFF", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeUtf8Length(c.text), c.whole) << c.name;
}

}  // namespace
}  // namespace marrowby::platform
