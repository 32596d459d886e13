// The build-time packer: a broken list must fail the build, loudly, and must
// not leave a pack behind that a later build would take as good.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/resources/pack_format.h"
#include "test_files.h"

namespace marrowby::platform {
namespace {

using test::ScratchFolder;

// Runs respack on a list; its exit status, with stderr kept in `errors`.
int RunRespack(const ScratchFolder& dir, const std::string& list, std::string& errors) {
  // The list is rewritten on each call, so a folder holds one list at a time.
  test::WriteBytes(dir.File("resources.list"), test::ToBytes(list));
  const std::string errPath = dir.File("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // fd 2 now points at the file, so whatever the packer prints to stderr is there for the parent
    // to read.
    dup2(fd, 2);
    // The arguments are the list, the folder file names are relative to, the pack to write and the
    // dependency file.
    execl(MARROWBY_RESPACK, "respack", dir.File("resources.list").c_str(), dir.File("").c_str(),
          dir.File("pack.bin").c_str(), dir.File("pack.d").c_str(), nullptr);
    // Reached only if execl fails; _exit skips the exit handlers the child shares with the test
    // runner, and 127 is the shell's status for a command that can't run.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto err = test::ReadBytes(errPath);
  errors.assign(err.begin(), err.end());
  // -1 when the packer ended on a signal, a value no exit status takes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Respack, PacksTheListAndNamesEveryFileForTheBuild) {
  ScratchFolder dir;
  test::WriteBytes(dir.File("a b.bin"), test::ToBytes("spaced"));
  test::WriteBytes(dir.File("font.ttf"), test::ToBytes("font"));
  std::string errors;
  // A comment, a blank line, surrounding spaces and a file name holding a space must all come down
  // to two entries.
  ASSERT_EQ(RunRespack(dir,
                       "# comment\n\n"
                       "  PNG 144 0 a b.bin  \n"
                       "FONTS 137 0x804 font.ttf\n",
                       errors),
            0)
      << errors;
  const auto pack = test::ReadBytes(dir.File("pack.bin"));
  std::vector<pack::Entry> entries;
  ASSERT_TRUE(pack::ParsePack(pack, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(std::string(entries[0].bytes.begin(), entries[0].bytes.end()), "spaced");
  // A hex language such as 0x804 is accepted.
  EXPECT_EQ(entries[1].language, 0x804);
  const auto deps = test::ReadBytes(dir.File("pack.d"));
  const std::string depText(deps.begin(), deps.end());
  // The space is escaped with a backslash in the dependency file, as make reads it.
  EXPECT_NE(depText.find("a\\ b.bin"), std::string::npos) << depText;
  EXPECT_NE(depText.find("font.ttf"), std::string::npos) << depText;
}

// A JPEG whose scan restart markers cut into segments gets its layout
// beside it, under the same name and language; other streams get none.
TEST(Respack, AddsTheLayoutOfEverySegmentedJpeg) {
  ScratchFolder dir;
  const auto segmented =
      test::ReadBytes(MARROWBY_SOURCE_DIR "/fuzz/corpus/jpeg_segments/444_two_rows.jpg");
  ASSERT_GT(segmented.size(), 100u);
  test::WriteBytes(dir.File("segmented.jpg"), segmented);
  // Baseline, but one segment: no restart markers.
  test::WriteBytes(dir.File("plain.jpg"), test::ReadBytes(MARROWBY_SOURCE_DIR
                                                               "/tests/platform_resources/pack/template.jpg"));
  std::string errors;
  ASSERT_EQ(RunRespack(dir, "PNG 144 0x804 segmented.jpg\nPNG 145 0 plain.jpg\n", errors), 0)
      << errors;
  const auto pack = test::ReadBytes(dir.File("pack.bin"));
  std::vector<pack::Entry> entries;
  ASSERT_TRUE(pack::ParsePack(pack, entries));
  // The layout goes right after its JPEG, at index 1, and plain.jpg gets none, so the count is
  // three.
  ASSERT_EQ(entries.size(), 3u);
  const pack::Entry& layout = entries[1];
  EXPECT_TRUE(layout.type.Matches(pack::ResourceId::String(u"jpegsegments")));
  EXPECT_TRUE(layout.name.Matches(pack::ResourceId::Number(144)));
  EXPECT_EQ(layout.language, 0x804);
  ASSERT_GT(layout.bytes.size(), 32u);
  EXPECT_EQ(std::string(layout.bytes.begin(), layout.bytes.begin() + 8), "MRWBSEGS");
  // Bytes 16 to 18 of the layout, read as a little-endian 24-bit number, must give the JPEG's
  // size.
  const std::size_t streamSize = layout.bytes[16] | layout.bytes[17] << 8 | layout.bytes[18] << 16;
  EXPECT_EQ(streamSize, segmented.size());
  EXPECT_TRUE(entries[2].name.Matches(pack::ResourceId::Number(145)));
  EXPECT_TRUE(entries[2].type.Matches(pack::ResourceId::String(u"PNG")));
}

TEST(Respack, BrokenListsFailAndLeaveNoPack) {
  struct Case {
    const char* name;
    const char* list;
    const char* message;
  };
  const auto segmented =
      test::ReadBytes(MARROWBY_SOURCE_DIR "/fuzz/corpus/jpeg_segments/444_two_rows.jpg");
  // Errors name the list and the line. PNG and png collide because keys ignore case, and a listed
  // JPEGSEGMENTS #144 collides with the layout made for PNG #144.
  const Case cases[] = {
      {"missing file", "PNG 144 0 present.bin\nPNG 145 0 missing.bin\n", "resources.list:2: cannot read"},
      {"no path", "PNG 144 0\n", "resources.list:1: expected"},
      {"id above 16 bits", "PNG 65536 0 present.bin\n", "resources.list:1: expected"},
      {"bad language", "PNG 144 zh present.bin\n", "resources.list:1: expected"},
      {"same resource twice", "PNG 144 0 present.bin\npng 144 0 present.bin\n", "same resource"},
      {"a layout named as the one made for a JPEG",
       "PNG 144 0 segmented.jpg\nJPEGSEGMENTS 144 0 present.bin\n", "same resource"},
  };
  for (const auto& c : cases) {
    ScratchFolder dir;
    test::WriteBytes(dir.File("present.bin"), test::ToBytes("x"));
    test::WriteBytes(dir.File("segmented.jpg"), segmented);
    std::string errors;
    EXPECT_EQ(RunRespack(dir, c.list, errors), 1) << c.name;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
    // No pack.bin may remain for a later build to take as good.
    EXPECT_FALSE(std::filesystem::exists(dir.File("pack.bin"))) << c.name;
  }
}

}  // namespace
}  // namespace marrowby::platform
