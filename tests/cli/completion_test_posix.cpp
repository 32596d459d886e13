// Bash completion of the command-line programs, run in bash as a user's
// shell would: the words typed -> the candidates offered.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;

constexpr char kBashCompletion[] = "/usr/share/bash-completion/bash_completion";

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Completion runs in a folder holding a one-letter file, which an unquoted
// "[--scramble]" from a help text would match as a glob.
class GlobBait {
 public:
  GlobBait() { std::ofstream(folder_.path() / "h"); }
  const fs::path& path() const { return folder_.path(); }

 private:
  test::ScratchFolder folder_{"completion"};
};

// The sorted candidates for the words typed, the last one being completed.
// Words are given as readline splits the line: "--mode=s" is the three
// words "--mode", "=", "s", with no spaces between them on the line.
std::string Complete(const std::string& program, const std::string& script,
                     const std::string& function, const std::vector<std::string>& words) {
  static const GlobBait folder;
  std::string array;
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    array += " " + Quote(words[i]);
    if (i > 0 && words[i] != "=" && words[i - 1] != "=") line += " ";
    line += words[i];
  }
  const std::string bash =
      "source " + Quote(kBashCompletion) + "; source " + Quote(script) +
      "; PATH=" + Quote(fs::path(program).parent_path().string()) + ":$PATH" +
      "; COMP_WORDS=(" + array + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))" +
      "; COMP_LINE=" + Quote(line) + "; COMP_POINT=${#COMP_LINE}; " + function + " " +
      Quote(words[0]) + " \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"" +
      "; printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '";
  std::FILE* pipe = ::popen(("cd " + Quote(folder.path().string()) + " && bash -c " + Quote(bash) + " 2>&1").c_str(), "r");
  std::string out;
  char piece[256];
  while (std::fgets(piece, sizeof piece, pipe) != nullptr) out += piece;
  ::pclose(pipe);
  return out;
}

struct Case {
  std::vector<std::string> words;
  std::string offered;
};

TEST(Completion, OffersEachProgramsCommandsAndOptions) {
  if (!fs::exists(kBashCompletion)) GTEST_SKIP() << "bash-completion is not installed";
  const std::string card = std::string(MARROWBY_SOURCE_DIR) + "/programs/marrowby-card/marrowby-card.bash-completion";
  const std::string client =
      std::string(MARROWBY_SOURCE_DIR) + "/programs/marrowby-client/marrowby-client.bash-completion";

  const Case cardCases[] = {
      {{"marrowby-card", "--"},
       "--batch --encoding --help --jobs --kills --mode --name --output --output-dir --quality --time "
       "--version "},
      {{"marrowby-card", "--o"}, "--output --output-dir "},
      // No CSV or JSON file and no folder where completion runs.
      {{"marrowby-card", "--batch", ""}, "- "},
      {{"marrowby-card", "--batch", "=", ""}, "- "},
      {{"marrowby-card", "--output-dir", ""}, " "},
      {{"marrowby-card", "--mode", ""}, "duo solo squad 单排 双排 四排 "},
      {{"marrowby-card", "--mode", "双"}, "双排 "},
      {{"marrowby-card", "--mode", "=", "s"}, "solo squad "},
      {{"marrowby-card", "--mode", "=", ""}, "duo solo squad 单排 双排 四排 "},
      // The folder holds only the file "h": no picture, no folder.
      {{"marrowby-card", "--output", "=", ""}, "- "},
      {{"marrowby-card", "--output", ""}, "- "},
      {{"marrowby-card", "--kills", ""}, " "},
      {{"marrowby-card", "--kills", "=", ""}, " "},
  };
  for (const Case& c : cardCases) {
    EXPECT_EQ(Complete(MARROWBY_CARD_PROGRAM, card, "_marrowby_card", c.words), c.offered)
        << c.words.back();
  }
  // The client's commands come from its own --help.
  const Case clientCases[] = {
      {{"marrowby-client", ""}, "autorun help install manifest md5 record update "},
      {{"marrowby-client", "--"}, "--deadline --help --min-rate --root --store --version "},
      {{"marrowby-client", "--store", "db", "--root", "dir", "re"}, "record "},
      {{"marrowby-client", "autorun", ""}, "off on status "},
      {{"marrowby-client", "record", ""}, "embed pack show "},
      {{"marrowby-client", "record", "pack", "--"}, "--help --scramble "},
      {{"marrowby-client", "help", "record", "e"}, "embed "},
      {{"marrowby-client", "install", "register", "c.txt", "--"}, "--dir --help "},
      {{"marrowby-client", "manifest", "build", "--"},
       "--help --manifest-version --output --scramble --text "},
  };
  for (const Case& c : clientCases) {
    EXPECT_EQ(Complete(MARROWBY_CLIENT_TOOL, client, "_marrowby_client", c.words), c.offered)
        << c.words.back();
  }
}

}  // namespace
}  // namespace marrowby
