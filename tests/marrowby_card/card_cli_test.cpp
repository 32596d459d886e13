// marrowby-card as a user runs it: arguments -> exit status, standard output,
// standard error and the files in the folder afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "tests/support/program_run.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;
using test::FolderListing;
using test::ProgramRun;
using test::ReadFileBytes;
using test::ShellQuote;

class CardCli : public ::testing::Test {
 protected:
  ProgramRun Run(const std::vector<std::string>& args, const std::string& prefix = "",
                 const std::string& stdoutTo = "") {
    return test::RunProgram(MARROWBY_CARD_PROGRAM, dir_, args, prefix, stdoutTo);
  }

  std::vector<std::string> Listing() const { return FolderListing(dir_); }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  const test::ScratchFolder folder_{"marrowby-card-cli"};
  const fs::path& dir_ = folder_.path();
};

const std::vector<std::string> kSquad = {"--mode", "squad", "--name", "甲", "--name", "乙",
                                         "--name", "丙",    "--name", "丁", "--kills", "12",
                                         "--time", "0"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(CardCli, Runs) {
  const std::string summary0 = " template=148 kill_score=58 rank_score=143 health_score=80 reward=281\n";
  const std::string summary1 = " template=145 kill_score=61 rank_score=185 health_score=100 reward=346\n";
  const std::string no;
  const auto none = [] {};
  const auto oldCard = [this] { Put("card.jpg", "old card"); };
  const auto keptOldCard = [this] { EXPECT_EQ(ReadFileBytes(dir_ / "card.jpg"), "old card"); };
  test::RunProgramCases(MARROWBY_CARD_PROGRAM, folder_, {
      // Seed 0: 58, 143, 80, 281 and an odd coin (squad 148).
      {"saved", none, With(kSquad, {"--output", "card.jpg"}), no, no, 0, "card.jpg" + summary0,
       "", {"card.jpg"}, nullptr},
      {"default name", none, {"--name", "abc", "--kills", "12", "--time", "1"}, no, no, 0,
       "abc_12.jpg" + summary1, "", {"abc_12.jpg"}, nullptr},
      {"default name of unsafe texts", none, {"--name", ".a/b", "--kills", "1/", "--time", "1"},
       no, no, 0, "_a_b_1_.jpg" + summary1, "", {"_a_b_1_.jpg"}, nullptr},
      // Each text the mode draws is drawn as one line: a line break or
      // another control character is refused before anything is made,
      // naming the option. A name the mode does not draw is not judged.
      {"a line break in a name", none,
       {"--mode", "duo", "--name", "ok", "--name", "a\nb", "--kills", "1"}, no, no, 2, "",
       "marrowby-card: the value of the second --name, 'a\\x0Ab', holds a line break (U+000A); "
       "it is drawn as one line, without control characters\nTry 'marrowby-card --help'.\n",
       {}, nullptr},
      {"a tab in the kill count", none, {"--kills=5\t"}, no, no, 2, "",
       "marrowby-card: the value of --kills, '5\\x09', holds a control character (U+0009); "
       "it is drawn as one line, without control characters\nTry 'marrowby-card --help'.\n",
       {}, nullptr},
      {"a C1 control in a name", none, {"--name", "x\u009B2J", "--kills", "1"}, no, no, 2, "",
       "marrowby-card: the value of the first --name, 'x\\xC2\\x9B2J', holds a control "
       "character (U+009B); it is drawn as one line, without control characters\n"
       "Try 'marrowby-card --help'.\n",
       {}, nullptr},
      {"a paragraph separator in the kill count", none, {"--kills", "3\u2029"}, no, no, 2, "",
       "marrowby-card: the value of --kills, '3\\xE2\\x80\\xA9', holds a line break (U+2029); "
       "it is drawn as one line, without control characters\nTry 'marrowby-card --help'.\n",
       {}, nullptr},
      {"a link is followed and kept", [this] { Put("real.jpg", "old"); fs::create_symlink("real.jpg", dir_ / "card.jpg"); },
       With(kSquad, {"--output", "card.jpg"}), no, no, 0, "card.jpg" + summary0, "",
       {"card.jpg -> real.jpg", "real.jpg"}, nullptr},
      {"standard output full", none, With(kSquad, {"--output", "card.jpg"}), no, "/dev/full", 1,
       no,
       "marrowby-card: the card was saved as 'card.jpg', but standard output could not be "
       "written: No space left on device\n",
       {"card.jpg"}, nullptr},
      {"the JPEG to a full standard output", none, With(kSquad, {"--output", "-"}), no,
       "/dev/full", 4, no,
       "marrowby-card: cannot write the card to standard output: No space left on device\n", {},
       nullptr},
      {"name too long", none, {"--name", "12345678901234", "--kills", ""}, no, no, 3, "",
       "marrowby-card: Steam说了名字不能太长，不然就不像真的吃鸡图！\n", {}, nullptr},
      {"kills missing", none, {"--name", "ok", "--kills", "0"}, no, no, 3, "",
       "marrowby-card: 击杀数不能为空！\n", {}, nullptr},
      {"kills letters", none, {"--name", "ok", "--kills", "abc"}, no, no, 3, "",
       "marrowby-card: 击杀数不能为空！\n", {}, nullptr},
      {"kills too many", none, {"--name", "ok", "--kills", "100"}, no, no, 3, "",
       "marrowby-card: 击杀数只能小于100！\n", {}, nullptr},
      {"not UTF-8", none, {"--name", "\xFF\xFE" "ab", "--kills", "1"}, no, no, 2, "",
       "marrowby-card: the value of --name, '\\xFF\\xFEab', is not valid UTF-8\n"
       "Try 'marrowby-card --help'.\n",
       {}, nullptr},
      {"not UTF-8, joined", none, {"--kills=1\xC0"}, no, no, 2, "",
       "marrowby-card: the value of --kills, '1\\xC0', is not valid UTF-8\n"
       "Try 'marrowby-card --help'.\n",
       {}, nullptr},
      {"unknown option", none, {"--kills", "1", "--colour", "red"}, no, no, 2, "",
       "marrowby-card: unknown option '--colour'\nTry 'marrowby-card --help'.\n", {}, nullptr},
      {"another picture format's name", none, {"--kills", "1", "--output", "card.png"}, no, no,
       2, "",
       "marrowby-card: --output 'card.png' ends in .png, but the card is a JPEG; give a name "
       "ending in .jpg\nTry 'marrowby-card --help'.\n",
       {}, nullptr},
      {"a line break in a name the mode does not draw", none,
       {"--name", "ok", "--name", "a\nb", "--kills", "1", "--time", "1", "--output", "card.jpg"},
       no, no, 0, "card.jpg" + summary1, "marrowby-card: --mode solo draws one name; not drawn: 'a\\x0Ab'\n",
       {"card.jpg"}, nullptr},
      {"a name the mode does not draw", none,
       {"--mode", "duo", "--name", "甲", "--name", "乙", "--name", "丙", "--kills", "12", "--time",
        "1", "--output", "card.jpg"},
       no, no, 0, "card.jpg template=146 kill_score=61 rank_score=185 health_score=100 reward=346\n",
       "marrowby-card: --mode duo draws two names; not drawn: '丙'\n", {"card.jpg"}, nullptr},
      // A text too wide for its place is drawn all the same, and said.
      {"a kill text cut at the edge", none,
       {"--name", "ok", "--kills", "5 kills lol", "--time", "1", "--output", "card.jpg"}, no, no,
       0, "card.jpg" + summary1,
       "marrowby-card: --kills '5 kills lol' is too wide for its place on the card even "
       "condensed to half: it is cut at the edge\n",
       {"card.jpg"}, nullptr},
      {"a teammate condensed", none,
       {"--mode", "duo", "--name", "ok", "--name", "VeryLongTeammateName_01", "--kills", "3",
        "--time", "1", "--output", "card.jpg"},
       no, no, 0, "card.jpg template=146 kill_score=61 rank_score=185 health_score=100 reward=346\n",
       "marrowby-card: the second --name 'VeryLongTeammateName_01' is too wide for its place on "
       "the card: it is drawn condensed\n",
       {"card.jpg"}, nullptr},
      {"a device", none, {"--kills", "1", "--output", "/dev/null"}, no, no, 4, "",
       "marrowby-card: cannot write '/dev/null': not a regular file\n", {}, nullptr},
      {"a FIFO", [this] { ::mkfifo((dir_ / "fifo").c_str(), 0644); },
       {"--kills", "1", "--output", "fifo"}, no, no, 4, "",
       "marrowby-card: cannot write 'fifo': not a regular file\n", {"fifo"}, nullptr},
      {"a folder", [this] { fs::create_directory(dir_ / "sub"); },
       {"--kills", "1", "--output", "sub"}, no, no, 4, "",
       "marrowby-card: cannot write 'sub': Is a directory\n", {"sub"}, nullptr},
      {"no such folder", none, {"--kills", "1", "--output", "missing/card.jpg"}, no, no, 4, "",
       "marrowby-card: cannot write 'missing/card.jpg': No such file or directory\n", {}, nullptr},
      // A write that fails part-way, as on a full disk: the limit stops the
      // JPEG after 50 KiB, even for root, and the signal it raises is no death.
      {"a file size limit", oldCard, {"--kills", "3", "--output", "card.jpg"}, "ulimit -f 100; ",
       no, 4, "", "marrowby-card: cannot write 'card.jpg': File too large\n", {"card.jpg"},
       keptOldCard},
  });
}

TEST_F(CardCli, TheCardIsA1920By1080Jpeg) {
  ASSERT_EQ(Run(With(kSquad, {"--output", "card.jpg"})).status, 0);
  std::unique_ptr<IImage> card(CreateImage());
  ASSERT_TRUE(card->LoadFromFileA((dir_ / "card.jpg").c_str()));
  EXPECT_EQ(card->GetWidth(), 1920);
  EXPECT_EQ(card->GetHeight(), 1080);
}

TEST_F(CardCli, SameSecondSameCardAndStdoutGetsTheJpeg) {
  ASSERT_EQ(Run({"--mode", "duo", "--name", "x", "--kills", "5", "--time", "77", "--output",
                 "a.jpg"}).status, 0);
  const auto r = Run({"--mode", "duo", "--name", "x", "--kills", "5", "--time", "77", "--output", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadFileBytes(dir_ / "a.jpg"));
  EXPECT_EQ(r.err.rfind("- template=", 0), 0u) << "the line goes to stderr: " << r.err;
}

TEST_F(CardCli, NoJpegIntoATerminal) {
  // script(1) gives the program a terminal as standard output and copies
  // what it shows.
  const fs::path shown = dir_ / "shown";
  const std::string inner = ShellQuote(MARROWBY_CARD_PROGRAM) + " --kills 1 --output -";
  const int status = test::ShellStatus("script -qec " + ShellQuote(inner) + " /dev/null >" +
                                       ShellQuote(shown.string()) + " 2>&1");
  if (status == 127) GTEST_SKIP() << "no script(1) here";
  EXPECT_EQ(status, 2);
  const std::string text = ReadFileBytes(shown);
  EXPECT_NE(text.find("marrowby-card: the JPEG is not written to a terminal"), std::string::npos)
      << text;
  EXPECT_LT(text.size(), 300u) << "no JPEG bytes";
}

TEST_F(CardCli, AnUnprivilegedUserCannotReplaceAReadOnlyCard) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root to become nobody";
  if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true") != 0) {
    GTEST_SKIP() << "setpriv cannot drop to nobody here";
  }
  fs::permissions(dir_, fs::perms::all);
  Put("card.jpg", "old card");
  ::chmod((dir_ / "card.jpg").c_str(), 0444);
  const auto r = Run({"--kills", "3", "--output", "card.jpg"},
                     "setpriv --reuid=65534 --regid=65534 --clear-groups ");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "marrowby-card: cannot write 'card.jpg': Permission denied\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "card.jpg"), "old card");
  EXPECT_EQ(Listing(), std::vector<std::string>{"card.jpg"});
}

TEST_F(CardCli, HelpAndVersion) {
  const auto help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* text : {"--kills TEXT", "13 UTF-16 units", "5x", "kill_score=N",
                           "Exit status:", "Output files:"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(Run({"--help"}, "", "/dev/full").status, 1);
  const auto version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("marrowby-card ", 0), 0u);
}

// A card needs neither the HTTP client nor the registry store: libcurl (with
// the TLS, Kerberos and LDAP libraries behind it) and SQLite are loaded by
// the first fetch or store access, so making a card never maps them.
// fontconfig is loaded by the first look-up among installed fonts: a card
// whose names the embedded faces draw never maps it, while Chinese names
// fall back to an installed face through it. HarfBuzz (with GLib, PCRE2,
// graphite2 and Debian's own FreeType, libpng and zlib) is loaded only for
// a line that needs shaping: Latin and Chinese names are placed glyph by
// glyph, a Thai name is shaped. FriBidi is loaded only for a line that may
// run right to left: an Arabic name, not a Thai one. A card linked with
// static copies of libjpeg, pixman and the C++ runtime never maps their
// shared libraries.
// fontconfig's answers are kept in the user's cache: a run that finds its
// characters' answers there loads no fontconfig.
// The dynamic loader's trace lists every library the run loads, at
// start-up and later.
TEST_F(CardCli, MakingACardLoadsOnlyTheLibrariesItsTextNeeds) {
  const std::vector<std::string> ascii = {"--mode", "squad", "--name", "Alpha", "--name", "Bravo",
                                          "--name", "Charlie", "--name", "Delta", "--kills", "12",
                                          "--time", "0"};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool fontconfig;
    bool harfbuzz;
    bool fribidi;
    bool answersKept = false;  // a run before filled the cache
  };
  const Case cases[] = {
      {"Latin names", ascii, false, false, false},
      {"Chinese names", kSquad, true, false, false},
      {"Chinese names again", kSquad, false, false, false, true},
      {"a Thai name", {"--name", "สมชาย", "--kills", "3", "--time", "0"}, true, true, false},
      {"an Arabic name", {"--name", "محمد_99", "--kills", "3", "--time", "0"}, true, true, true},
  };
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  int fresh = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    [&] {
      // Each case's own cache, fresh unless the case keeps the one before.
      if (!c.answersKept) ++fresh;
      const std::string cache = "XDG_CACHE_HOME=" + (dir_ / ("cache" + std::to_string(fresh))).string() + " ";
      const ProgramRun run = Run(With(c.args, {"--output", "card.jpg"}), cache + "LD_DEBUG=files ");
      ASSERT_EQ(run.status, 0) << run.err;
      ASSERT_NE(run.err.find("file=libc.so"), std::string::npos)
          << "no loader trace:\n" << run.err;
      std::vector<std::string> neverLoaded = {"libcurl", "libsqlite3"};
      if (MARROWBY_STATIC_CARD) {
        for (const char* library : {"libjpeg.so", "libpixman-1.so", "libstdc++.so", "libgcc_s.so"}) {
          neverLoaded.push_back(std::string("file=") + library);
        }
      }
      for (const std::string& library : neverLoaded) {
        EXPECT_EQ(run.err.find(library), std::string::npos) << library << " loaded:\n" << run.err;
      }
      EXPECT_EQ(run.err.find("file=libfontconfig.so") != std::string::npos, c.fontconfig)
          << run.err;
      EXPECT_EQ(run.err.find("file=libharfbuzz.so") != std::string::npos, c.harfbuzz)
          << run.err;
      EXPECT_EQ(run.err.find("file=libfribidi.so") != std::string::npos, c.fribidi) << run.err;
    }();
  }
}

// Where HarfBuzz cannot be loaded, a line that needs it is placed glyph by
// glyph from the faces' character maps and advances: the card is still made.
TEST_F(CardCli, ACardIsMadeWithoutTheShaper) {
  fs::create_directories(dir_ / "broken");
  Put("broken/libharfbuzz.so.0", "not a library");
  const ProgramRun run =
      Run({"--name", "Zoe\u0308", "--name", "สมชาย", "--kills", "7", "--time", "0",
           "--mode", "duo", "--output", "card.jpg"},
          "LD_DEBUG=libs LD_LIBRARY_PATH=" + ShellQuote((dir_ / "broken").string()) + " ");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("broken/libharfbuzz.so.0"), std::string::npos)
      << "the broken library was not tried:\n" << run.err;
  EXPECT_EQ(ReadFileBytes(dir_ / "card.jpg").rfind("\xFF\xD8\xFF", 0), 0u);
}

}  // namespace
}  // namespace marrowby
