/*
 * Holds the platform-independent helpers: quoting for the shell, reading a whole file, and the
 * loop that checks each ProgramCase row against what the platform's RunProgram reports.
 */
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace marrowby::test {

namespace fs = std::filesystem;

// Wraps the word in single quotes and turns each embedded quote into close, escaped quote, reopen,
// so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& arg) {
  std::string quoted = "'";
  for (const char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void RunProgramCases(const std::string& program, const ScratchFolder& folder,
                     const std::vector<ProgramCase>& cases) {
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptying the folder before setUp means each row starts from only the files its own setUp
    // makes.
    folder.Clear();
    if (c.setUp) c.setUp();
    const ProgramRun run = RunProgram(program, folder.path(), c.args, c.prefix, c.stdoutTo);
    EXPECT_EQ(run.status, c.status);
    if (c.stdoutTo.empty()) {
      EXPECT_EQ(run.out, c.out);
    }
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(FolderListing(folder.path()), c.files);
    if (c.check) c.check();
  }
}

}  // namespace marrowby::test
