// Saving a picture goes through the one file writer: all or nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "imaging/image.h"
#include "tests/support/scratch_folder.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lowers the file size limit for the test's duration, so that writes fail
// part-way (EFBIG) as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

// A save that runs out of room part-way used to leave a truncated picture in
// place of the old one.
TEST(AtomicFile, ASaveThatFailsPartWayKeepsTheOldPicture) {
  test::ScratchFolder dir;
  const std::string path = dir.File("card.jpg");
  std::ofstream(path, std::ios::binary) << "the previous card";

  std::unique_ptr<IImage> canvas(CreateImage());
  ASSERT_TRUE(canvas->Create(256, 256, 32, nullptr));
  auto* words = reinterpret_cast<std::uint32_t*>(canvas->GetBits());
  for (std::uint32_t i = 0; i < 256 * 256; ++i) words[i] = 0xFF000000u | (i * 2654435761u >> 8);
  {
    const FileSizeLimit limit(4096);  // far below the encoded size
    EXPECT_FALSE(canvas->SaveJpegToFileA(path.c_str(), 100));
  }
  EXPECT_EQ(ReadText(path), "the previous card");
  EXPECT_EQ(dir.Entries().size(), 1u);

  ASSERT_TRUE(canvas->SaveJpegToFileA(path.c_str(), 100));  // and it works without the limit
  EXPECT_GT(fs::file_size(path), 4096u);
}

}  // namespace
}  // namespace marrowby
