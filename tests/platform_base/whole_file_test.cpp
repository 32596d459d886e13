// The one whole-file reader: every byte, its bound and the reasons it gives.
#include "platform/base/whole_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace marrowby::platform {
namespace {

// Copies each char of the text into one byte, so expected contents compare directly with the
// reader's vector.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(WholeFile, ReadsEveryByteWithinItsBound) {
  const test::ScratchFolder folder;
  // Longer than one read of the reader, with a NUL inside.
  std::string big(200000, 'x');
  // Comparing all 200000 bytes afterwards shows that nothing is cut off at this NUL.
  big[70000] = '\0';
  std::ofstream(folder.File("big"), std::ios::binary) << big;
  std::ofstream(folder.File("empty"), std::ios::binary);

  const Result<std::vector<std::uint8_t>> whole = ReadWholeFile(folder.File("big"));
  ASSERT_TRUE(whole) << whole.reason();
  EXPECT_EQ(whole.value(), Bytes(big));
  const Result<std::vector<std::uint8_t>> empty = ReadWholeFile(folder.File("empty"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  WholeFileOptions bound;
  // The bound is inclusive: a limit of 200000 reads the 200000-byte file, and 199999 refuses it.
  bound.limit = big.size();
  EXPECT_TRUE(ReadWholeFile(folder.File("big"), bound));
  bound.limit = big.size() - 1;
  // The refusal carries the caller's tooLarge text as its reason, not a system message.
  bound.tooLarge = "larger than its bound";
  const Result<std::vector<std::uint8_t>> over = ReadWholeFile(folder.File("big"), bound);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.reason(), "larger than its bound");
}

TEST(WholeFile, TheHeadIsJudgedBeforeTheSize) {
  const test::ScratchFolder folder;
  std::ofstream(folder.File("long"), std::ios::binary) << std::string(100, 'B');
  std::ofstream(folder.File("short"), std::ios::binary) << "AB";
  WholeFileOptions options;
  options.limit = 10;
  options.headSize = 4;
  std::vector<std::size_t> seen;
  // Records the head length of each call. Refusing anything that does not start with 'A' makes the
  // 100-byte 'B' file fail on its head, even though its size is also over the limit of 10.
  options.checkHead = [&seen](std::span<const std::uint8_t> head) -> Result<> {
    seen.push_back(head.size());
    if (head.empty() || head[0] != 'A') return Failure{"not an A file"};
    return {};
  };
  const Result<std::vector<std::uint8_t>> longer = ReadWholeFile(folder.File("long"), options);
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.reason(), "not an A file");  // not "too large": the head came first
  const Result<std::vector<std::uint8_t>> shorter = ReadWholeFile(folder.File("short"), options);
  ASSERT_TRUE(shorter) << shorter.reason();
  EXPECT_EQ(shorter.value(), Bytes("AB"));
  EXPECT_EQ(seen, (std::vector<std::size_t>{4, 2}));  // a shorter file shows what it has
}

TEST(WholeFile, FailuresSayWhy) {
  const test::ScratchFolder folder;
  const Result<std::vector<std::uint8_t>> missing = ReadWholeFile(folder.File("missing"));
  ASSERT_FALSE(missing);
  // Reasons are compared as whole strings, so any change in their wording breaks these
  // expectations.
  EXPECT_EQ(missing.reason(), "No such file or directory");
  const Result<std::vector<std::uint8_t>> directory = ReadWholeFile(folder.path().string());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.reason(), "Is a directory");
  WholeFileOptions regular;
  regular.regularFileOnly = true;
  // With regularFileOnly set, a directory gets the same reason as without it.
  EXPECT_EQ(ReadWholeFile(folder.path().string(), regular).reason(), "Is a directory");
  // A device is refused without being read.
#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/zero";
#endif
  // /dev/zero has no end of file, so this shows the option refuses it by type, with "Invalid
  // argument", rather than by size.
  EXPECT_EQ(ReadWholeFile(device, regular).reason(), "Invalid argument");
}

}  // namespace
}  // namespace marrowby::platform
