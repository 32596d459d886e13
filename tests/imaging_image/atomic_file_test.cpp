// Replacing a file: all or nothing.
#include "imaging/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "temp_dir.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
  // Writes directly, not atomically, to set up the files the tests start from.
  std::ofstream(path, std::ios::binary) << text;
}

bool Write(const std::string& path, const std::string& text) {
  return WriteFileAtomically(path.c_str(), text.data(), text.size());
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits; if stat fails, the
  // zeroed info gives 0.
  return info.st_mode & 07777;
}

// Lowers the file size limit for the test's duration, so that writes fail
// part-way (EFBIG) as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the test
    // process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Restores the limit and then the handler; copying is deleted so this happens exactly once.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST(AtomicFile, CreatesANewFileWithTheUsualPermissions) {
  testing::TempDir dir;
  const std::string path = dir.File("new.bin");
  // With umask 022 a new file's 0666 becomes 0644; the old mask is put back right after.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(Write(path, "hello"));
  ::umask(mask);
  EXPECT_EQ(ReadText(path), "hello");
  EXPECT_EQ(ModeOf(path), 0644u);
  // A single entry shows no temporary file is left next to the target.
  EXPECT_EQ(dir.Entries().size(), 1u);

  ASSERT_TRUE(WriteFileAtomically(dir.File("empty.bin").c_str(), nullptr, 0));
  EXPECT_EQ(fs::file_size(dir.File("empty.bin")), 0u);
}

TEST(AtomicFile, ReplacesContentAndKeepsTheOldFilesMode) {
  testing::TempDir dir;
  const std::string path = dir.File("card.jpg");
  // The old content is longer than the new, so a leftover tail would show in the read-back.
  WriteText(path, "a much longer old content");
  ::chmod(path.c_str(), 0600);
  ASSERT_TRUE(Write(path, "new"));
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(dir.Entries().size(), 1u);
}

TEST(AtomicFile, FollowsASymbolicLink) {
  testing::TempDir dir;
  const std::string target = dir.File("real.jpg");
  const std::string link = dir.File("link.jpg");
  WriteText(target, "old");
  fs::create_symlink(target, link);
  ASSERT_TRUE(Write(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadText(target), "new");
}

TEST(AtomicFile, FailuresLeaveEverythingAsItWasAndSayWhy) {
  testing::TempDir dir;
  const std::string existing = dir.File("keep.jpg");
  WriteText(existing, "old picture");
  fs::create_directory(dir.path() / "folder");
  const std::string missing = dir.File("gone/sub/out.jpg");
  const std::string folder = dir.File("folder");
  const std::string folderSlash = dir.File("folder/");

  struct Case {
    const char* name;
    const char* path;
    const void* data;
    std::size_t size;
    int error;
  };
  const Case cases[] = {
      {"the folder does not exist", missing.c_str(), "x", 1, ENOENT},
      {"the target is a folder", folder.c_str(), "x", 1, EISDIR},
      {"no file name", folderSlash.c_str(), "x", 1, EISDIR},
      {"null path", nullptr, "x", 1, EINVAL},
      {"empty path", "", "x", 1, EINVAL},
      {"bytes missing", existing.c_str(), nullptr, 5, EINVAL},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_FALSE(WriteFileAtomically(c.path, c.data, c.size)) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }

  {
    // Scoped so the limit is lifted before the later reads and checks.
    const FileSizeLimit limit(4);
    errno = 0;
    EXPECT_FALSE(Write(existing, "longer than four bytes"));
    EXPECT_EQ(errno, EFBIG);
  }

  EXPECT_EQ(ReadText(existing), "old picture");
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
  // Only keep.jpg and folder remain: no temporary file, and no gone folder created.
  EXPECT_EQ(dir.Entries().size(), 2u);
}

// A save that runs out of room part-way used to leave a truncated picture in
// place of the old one.
TEST(AtomicFile, ASaveThatFailsPartWayKeepsTheOldPicture) {
  testing::TempDir dir;
  const std::string path = dir.File("card.jpg");
  WriteText(path, "the previous card");

  std::unique_ptr<IImage> canvas(CreateImage());
  ASSERT_TRUE(canvas->Create(256, 256, 32, nullptr));
  auto* words = reinterpret_cast<std::uint32_t*>(canvas->GetBits());
  // Multiplying by 2654435761 wraps modulo 2^32, and shifting right by 8 keeps 24 varied colour
  // bits with alpha 0xFF, so the JPEG cannot shrink below the 4096-byte limit.
  for (std::uint32_t i = 0; i < 256 * 256; ++i) words[i] = 0xFF000000u | (i * 2654435761u >> 8);
  {
    const FileSizeLimit limit(4096);  // far below the encoded size
    EXPECT_FALSE(canvas->SaveJpegToFileA(path.c_str(), 100));
  }
  EXPECT_EQ(ReadText(path), "the previous card");
  EXPECT_EQ(dir.Entries().size(), 1u);

  ASSERT_TRUE(canvas->SaveJpegToFileA(path.c_str(), 100));  // and it works without the limit
  // An encoded size above 4096 shows that the limit really cut the earlier save short.
  EXPECT_GT(fs::file_size(path), 4096u);
}

}  // namespace
}  // namespace marrowby
