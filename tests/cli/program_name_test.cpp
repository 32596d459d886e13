/*
 * `ProgramName` strips any folder part, whether split by '/' or '\', and a final ".exe" in any
 * letter case. It returns the fallback for null, empty or folder-only input.
 */
#include <gtest/gtest.h>

#include "cli/program.h"

namespace marrowby::cli {
namespace {

TEST(ProgramName, IsTheFileNameWithoutFolderOrWindowsExtension) {
  struct Case {
    const char* argv0;
    const char* name;
  };
  // ".exe" alone is kept whole, and ".exe.sh" keeps its name, since only a final ".exe" is
  // dropped.
  const Case cases[] = {
      {"marrowby-card", "marrowby-card"},
      {"/usr/bin/marrowby-card", "marrowby-card"},
      {"C:\\Program Files\\Marrowby\\marrowby-card.exe", "marrowby-card"},
      {"marrowby-card.EXE", "marrowby-card"},
      {"./build/marrowby-card.exe.sh", "marrowby-card.exe.sh"},
      {".exe", ".exe"},
      {"", "fallback"},
      {nullptr, "fallback"},
      {"dir/", "fallback"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramName(c.argv0, "fallback"), c.name) << (c.argv0 ? c.argv0 : "(null)");
  }
}

}  // namespace
}  // namespace marrowby::cli
