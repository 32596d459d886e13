/*
 * Checks the card program's command-line parser, ParseCardCommandLine. The tests cover which
 * options it reads and how: repeated --name, the --opt=value form, and texts kept exactly as
 * typed. They also cover the defaults, the usage errors it refuses with a reason, and the two
 * helpers that work on a parsed result, UndrawnNames and DefaultCardFileName. Each case parses a
 * fresh argument list, and no test shares state with another.
 */
#include "programs/marrowby-card/card_command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace marrowby {
namespace {

// Wraps the parser so that each case can pass a braced list of literals straight in.
platform::Result<CardCommandLine> Parse(std::vector<std::string_view> args) {
  return ParseCardCommandLine(args);
}

TEST(CardCommandLine, ReadsEveryOption) {
  // Mixes the spaced and '=' forms of --name and keeps ' 007' as text, with its space and leading
  // zeros. It also shows that '-' and '-5' are taken as option values, not as options.
  const auto r = Parse({"--mode", "squad", "--name", "甲", "--name=乙", "--name", "丙", "--name",
                        "丁", "--kills", " 007", "--output", "-", "--time", "-5", "--quality=90"});
  ASSERT_TRUE(r) << r.reason();
  EXPECT_EQ(r->mode, CardMode::Squad);
  EXPECT_EQ(r->names, (std::vector<std::string>{"甲", "乙", "丙", "丁"}));
  EXPECT_EQ(r->kills, " 007");
  EXPECT_EQ(r->output, "-");
  EXPECT_EQ(r->time, -5);
  EXPECT_EQ(r->quality, 90);
}

// Every spelling of the mode table, as the batch and the service read them.
TEST(CardCommandLine, ModeInAnySpelling) {
  const std::pair<std::string_view, CardMode> cases[] = {
      {"solo", CardMode::Solo}, {"DUO", CardMode::Duo}, {"Squad", CardMode::Squad},
      {"单排", CardMode::Solo}, {"双排", CardMode::Duo}, {"四排", CardMode::Squad}};
  for (const auto& [spelling, mode] : cases) {
    const auto r = Parse({"--mode", spelling, "--kills", "3"});
    ASSERT_TRUE(r) << r.reason();
    EXPECT_EQ(r->mode, mode) << spelling;
    EXPECT_EQ(r->request.mode, mode) << spelling;
  }
  // The trailing newline makes the spelling invalid, and the reason shows it escaped as \x0A.
  const auto trio = Parse({"--mode", "trio\n", "--kills", "3"});
  EXPECT_EQ(trio.reason(),
            "--mode must be solo, duo or squad (in any case), or 单排, 双排 or 四排, not 'trio\\x0A'");
}

TEST(CardCommandLine, Defaults) {
  const auto r = Parse({"--kills", "3"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->mode, CardMode::Solo);
  EXPECT_TRUE(r->names.empty());
  // With no --output or --time given, both read as unset rather than as an empty name or zero.
  EXPECT_FALSE(r->output);
  EXPECT_FALSE(r->time);
  EXPECT_EQ(r->quality, 100);
}

TEST(CardCommandLine, UsageErrors) {
  // A sixth --name exceeds even a squad's four. --output-dir and --jobs are refused without
  // --batch, and --kills and --output are refused with it. --jobs of 0 and of 257 are both
  // refused.
  const std::vector<std::vector<std::string_view>> cases = {
      {},
      {"--name", "a"},
      {"--kills"},
      {"--kills", "1", "--mode", "trio"},
      {"--kills", "1", "--quality", "101"},
      {"--kills", "1", "--quality", "-1"},
      {"--kills", "1", "--quality", "9x"},
      {"--kills", "1", "--time", "soon"},
      {"--kills", "1", "--output", ""},
      {"--kills", "1", "--colour", "red"},
      {"--kills", "1", "extra"},
      {"--kills", "1", "--name", "a", "--name", "b", "--name", "c", "--name", "d", "--name", "e"},
      {"--batch"},
      {"--batch", ""},
      {"--batch", "rows.csv", "--kills", "1"},
      {"--batch", "rows.csv", "--output", "card.jpg"},
      {"--batch", "rows.csv", "--jobs", "0"},
      {"--batch", "rows.csv", "--jobs", "257"},
      {"--batch", "rows.csv", "--output-dir", ""},
      {"--kills", "1", "--output-dir", "cards"},
      {"--kills", "1", "--jobs", "2"},
  };
  for (const auto& args : cases) {
    // Traces each case by its last argument, or by '(none)' for the empty list.
    SCOPED_TRACE(args.empty() ? std::string("(none)") : std::string(args.back()));
    const auto r = Parse(args);
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.reason().empty());
  }
}

// The card is a JPEG whatever the file is called: a name that promises
// another format is refused, any other name is taken.
TEST(CardCommandLine, OutputNamedForAnotherPictureFormatIsRefused) {
  struct Case {
    std::string_view output;
    bool ok;
  };
  const Case cases[] = {
      {"card.jpg", true},      {"card.JPEG", true},    {"card", true},
      {"card.dat", true},      {"-", true},            {"dir.png/card", true},
      {".png", false},         {"card.png", false},    {"card.PNG", false},
      {"card.webp", false},    {"card.gif", false},    {"card.bmp", false},
      {"card.tif", false},     {"card.tiff", false},   {"dir/card.avif", false},
  };
  // Only the extension of the last path part counts, in any letter case: 'dir.png/card' passes,
  // while '.png' alone is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const auto r = Parse({"--kills", "1", "--output", c.output});
    EXPECT_EQ(r.ok(), c.ok);
    if (!c.ok) {
      EXPECT_NE(r.reason().find("the card is a JPEG"), std::string::npos) << r.reason();
    }
  }
}

TEST(CardCommandLine, NamesTheModeDoesNotDraw) {
  struct Case {
    std::vector<std::string_view> args;
    std::vector<std::string> undrawn;
  };
  const Case cases[] = {
      {{"--kills", "1", "--name", "a"}, {}},
      {{"--kills", "1", "--name", "a", "--name", "b"}, {"b"}},
      {{"--kills", "1", "--mode", "duo", "--name", "a", "--name", "b", "--name", "c"}, {"c"}},
      {{"--kills", "1", "--mode", "duo", "--name", "a", "--name", "b", "--name", "c", "--name",
        "d"},
       {"c", "d"}},
      {{"--kills", "1", "--mode", "squad", "--name", "a", "--name", "b", "--name", "c", "--name",
        "d"},
       {}},
  };
  // Solo draws one name, duo two and squad four. Names past that count come back in order, so duo
  // with a, b, c, d gives c, d.
  for (const Case& c : cases) {
    const auto r = Parse(c.args);
    ASSERT_TRUE(r) << r.reason();
    EXPECT_EQ(UndrawnNames(r.value()), c.undrawn);
  }
}

TEST(CardCommandLine, ABatchNeedsNoRequest) {
  const auto r = Parse({"--batch", "-", "--output-dir=cards", "--jobs", "3", "--quality", "90"});
  ASSERT_TRUE(r) << r.reason();
  EXPECT_EQ(r->batch, "-");
  EXPECT_EQ(r->outputDir, "cards");
  EXPECT_EQ(r->jobs, 3);
  EXPECT_EQ(r->quality, 90);
  EXPECT_FALSE(Parse({"--kills", "1"})->batch);
}

TEST(CardCommandLine, HelpAndVersionNeedNoKills) {
  // --help and --version parse on their own, although every other single-card run needs --kills.
  EXPECT_TRUE(Parse({"--help"})->help);
  EXPECT_TRUE(Parse({"--version"})->version);
  EXPECT_TRUE(Parse({"--version"}).ok());
}

TEST(CardCommandLine, RequestKeepsTextsAndFillsMissingNames) {
  // Names and kills are stored in UTF-16 as typed, full-width digits included. Every slot past the
  // given names, up to index 3, is an empty string.
  const auto r = Parse({"--mode", "duo", "--name", "小明", "--kills", "１２"});
  ASSERT_TRUE(r);
  const CardRequest& request = r->request;
  EXPECT_EQ(request.mode, CardMode::Duo);
  EXPECT_EQ(request.playerNames[0], u"小明");
  EXPECT_EQ(request.playerNames[1], u"");
  EXPECT_EQ(request.playerNames[3], u"");
  EXPECT_EQ(request.killText, u"１２");
}

TEST(CardCommandLine, DefaultFileNameStaysInTheCurrentFolder) {
  struct Case {
    std::vector<std::string_view> args;
    std::string expected;
  };
  // '../up' with kills '1/2' gives '_._up_1_2.jpg': the slashes and the leading dot become
  // underscores, so the file stays in the current folder.
  const Case cases[] = {
      {{"--name", "abc", "--kills", "12"}, "abc_12.jpg"},
      {{"--kills", "3"}, "_3.jpg"},
      {{"--name", "../up", "--kills", "1/2"}, "_._up_1_2.jpg"},
  };
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    [&] {
      const auto r = Parse(c.args);
      ASSERT_TRUE(r);
      EXPECT_EQ(DefaultCardFileName(r.value()), c.expected);
    }();
  }
}

}  // namespace
}  // namespace marrowby
