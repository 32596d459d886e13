#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/child_process.h"

namespace marrowby::platform {
namespace {

// Expected forms written out by hand from the C runtime's rules: 2n
// backslashes before a quote read as n and the quote as a delimiter, 2n+1
// as n and a literal quote; backslashes elsewhere read as they are.
TEST(WindowsArgumentQuoting, WritesEachArgumentSoTheRuntimeReadsItBack) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"C:\\cards\\card.jpg", "C:\\cards\\card.jpg"},   // no quotes: backslashes as they are
      {"trailing\\", "trailing\\"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"new\nline", "\"new\nline\""},
      {"v\vtab", "\"v\vtab\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\"", "\"\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},                 // a\"b: 1 backslash -> 3, then \"
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},           // a\\"b: 2 -> 5
      {"C:\\my cards\\", "\"C:\\my cards\\\\\""},   // before the closing quote: doubled
      {"x \\\\", "\"x \\\\\\\\\""},
      {"mid\\dle space", "\"mid\\dle space\""},     // not before a quote: single
      {"吃鸡 12", "\"吃鸡 12\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteWindowsArgument(c.argument), c.quoted) << c.argument;
  }
  const std::vector<std::string> line = {"C:\\Program Files\\marrowby-card.exe", "--name", "Ace \"A\"",
                                         ""};
  EXPECT_EQ(WindowsCommandLine(line),
            "\"C:\\Program Files\\marrowby-card.exe\" --name \"Ace \\\"A\\\"\" \"\"");
}

}  // namespace
}  // namespace marrowby::platform
