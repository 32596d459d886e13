// marrowby-card as a user runs it: options, messages, exit statuses, files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/image.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;

// The status is -1 when the shell did not exit normally.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Wraps an argument in single quotes for /bin/sh, writing each embedded quote as '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class CardCli : public ::testing::Test {
 protected:
  // The pid and the test name keep concurrent runs and tests apart; leftovers from an earlier run
  // are removed first.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("marrowby-card-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Owner permissions are restored first, so remove_all can enter the directory even if a run
    // took them away.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  // prefix: shell commands run first in the same shell (limits, traps).
  RunResult Run(const std::vector<std::string>& args, const std::string& prefix = "") {
    // The cd makes relative outputs land in the test directory; the prefix runs in the same shell,
    // so limits and traps apply to the program.
    std::string command = "cd " + Quote(dir_.string()) + " && " + prefix + Quote(MARROWBY_CARD_PROGRAM);
    for (const auto& arg : args) command += " " + Quote(arg);
    // The captures are dot files, which the directory scans below skip.
    command += " >" + Quote((dir_ / ".stdout").string()) + " 2>" + Quote((dir_ / ".stderr").string());
    RunResult result;
    const int raw = std::system(command.c_str());
    // A run killed by a signal reports -1 rather than an exit code.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadAll(dir_ / ".stdout");
    result.err = ReadAll(dir_ / ".stderr");
    return result;
  }

  fs::path dir_;
};

TEST_F(CardCli, SavesTheCardAndReportsItsFigures) {
  const auto r = Run({"--mode", "squad", "--name", "甲", "--name", "乙", "--name", "丙", "--name",
                      "丁", "--kills", "12", "--output", "card.jpg", "--time", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Seed 0: 58, 143, 80, 281 and an odd coin (squad 148).
  EXPECT_EQ(r.out, "card.jpg template=148 kills=58 rank=143 health=80 reward=281\n");
  std::unique_ptr<IImage> card(CreateImage());
  ASSERT_TRUE(card->LoadFromFileA((dir_ / "card.jpg").c_str()));
  EXPECT_EQ(card->GetWidth(), 1920);
  EXPECT_EQ(card->GetHeight(), 1080);
}

TEST_F(CardCli, ProposesNameUnderscoreKillsInTheCurrentFolder) {
  const auto r = Run({"--name", "abc", "--kills", "12", "--time", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "abc_12.jpg"));
  // rfind(prefix, 0) == 0 is a starts-with test; 145 is the solo template in the composer test's
  // mapping.
  EXPECT_EQ(r.out.rfind("abc_12.jpg template=145 ", 0), 0u) << r.out;
}

TEST_F(CardCli, SameSecondSameCardAndStdoutGetsTheJpeg) {
  ASSERT_EQ(Run({"--mode", "duo", "--name", "x", "--kills", "5", "--time", "77", "--output",
                 "a.jpg"}).status, 0);
  // The same mode, name, kills and time must give byte-identical JPEGs, so stdout is compared with
  // the earlier file.
  const auto r = Run({"--mode", "duo", "--name", "x", "--kills", "5", "--time", "77", "--output", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadAll(dir_ / "a.jpg"));
  EXPECT_NE(r.err.find("template="), std::string::npos) << "summary goes to stderr";
}

TEST_F(CardCli, RejectedRequestsGiveTheirMessageAndStatus3) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The first case has both a 14-character name and empty kills, yet only the name message
  // appears, so the name is checked first; "0" and non-numeric kills both report as empty.
  const Case cases[] = {
      {{"--name", "12345678901234", "--kills", ""}, "Steam说了名字不能太长，不然就不像真的吃鸡图！\n"},
      {{"--name", "ok", "--kills", "0"}, "击杀数不能为空！\n"},
      {{"--name", "ok", "--kills", "abc"}, "击杀数不能为空！\n"},
      {{"--name", "ok", "--kills", "100"}, "击杀数只能小于100！\n"},
  };
  for (const auto& c : cases) {
    const auto r = Run(c.args);
    EXPECT_EQ(r.status, 3) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
  // Only the dot-named captures may remain, which shows no card file was written.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string()[0], '.') << "unexpected " << entry.path();
  }
}

TEST_F(CardCli, UsageErrorsGiveStatus2HelpAndVersionStatus0) {
  // The cases are: no arguments at all, an unknown mode, an out-of-range quality, and an unknown
  // option.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--kills", "1", "--mode", "trio"}, {"--kills", "1", "--quality", "200"}, {"--bogus"}}) {
    const auto r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
  const auto help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--kills TEXT"), std::string::npos);
  const auto version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("marrowby-card ", 0), 0u);
}

TEST_F(CardCli, AFailedWriteNamesTheFileKeepsTheOldOneAndGives4) {
  // A missing parent folder must give status 4, naming the path and the system message.
  const auto missing = Run({"--kills", "3", "--output", "missing/card.jpg"});
  EXPECT_EQ(missing.status, 4);
  EXPECT_NE(missing.err.find("missing/card.jpg"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;

  // A write that fails part-way, as on a full disk: the file size limit stops
  // the JPEG after 32 KiB (even for root).
  { std::ofstream(dir_ / "card.jpg") << "old card"; }
  // With SIGXFSZ ignored, the oversized write fails with an error the program must report, instead
  // of the process being killed.
  const auto r = Run({"--kills", "3", "--output", "card.jpg"}, "trap '' XFSZ; ulimit -f 64; ");
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("card.jpg"), std::string::npos) << r.err;
  // The old file is untouched, so the card must be written elsewhere and put in place only on
  // success.
  EXPECT_EQ(ReadAll(dir_ / "card.jpg"), "old card");
  for (const auto& entry : fs::directory_iterator(dir_)) {
    // The temporary file, whose name contains ".card.jpg", must be gone after the failure.
    EXPECT_EQ(entry.path().filename().string().find(".card.jpg"), std::string::npos)
        << "temporary file left: " << entry.path();
  }
}

}  // namespace
}  // namespace marrowby
