// The read-only mapping fonts and resource packs are read through.
#include "platform/base/file_mapping.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace marrowby::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileMapping, MapsARegularFileWhole) {
  test::ScratchFolder dir;
  const std::string path = (dir.path() / "face.bin").string();
  const std::string text = "OTTO and then some bytes";
  std::ofstream(path, std::ios::binary) << text;
  auto mapping = FileMapping::Open(path);
  ASSERT_NE(mapping, nullptr);
  const auto bytes = mapping->bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
}

// Nothing to map: each is refused at once (a FIFO without a writer too,
// which a blocking open would wait on forever).
TEST(FileMapping, RefusesWhatIsNotANonEmptyRegularFile) {
  test::ScratchFolder dir;
  const fs::path empty = dir.path() / "empty";
  std::ofstream(empty.string()).close();
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = dir.path() / "folder";
  fs::create_directory(folder);
  for (const fs::path& path : {empty, fifo, folder, dir.path() / "missing", fs::path()})
    EXPECT_EQ(FileMapping::Open(path.string()), nullptr) << path;
  EXPECT_EQ(FileMapping::Map(-1, 16), nullptr);
}

}  // namespace
}  // namespace marrowby::platform
