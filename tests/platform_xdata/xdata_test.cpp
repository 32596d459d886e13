/*
 * Tests XData, a byte block whose size never passes its capacity and which keeps two zero bytes
 * just past the capacity. Resize and EnsureCapacity reshape the block, SetSize clamps to it, and a
 * move hands it over. The file and stream readers fill the block up to an optional limit, with
 * StreamReadCount deciding how many bytes a read may take. The writers send all bytes or only the
 * first limit of them, and report a failure that only shows when the stream is closed.
 */
#include "platform/resources/xdata.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "tests/support/scratch_folder.h"

namespace marrowby {
namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Content(const XData& x) {
  return std::string(reinterpret_cast<const char*>(x.data), x.size);
}

// The two bytes after the block's capacity are zero.
void ExpectTerminated(const XData& x) {
  ASSERT_NE(x.data, nullptr);
  // Reading data[capacity] and data[capacity + 1] depends on the block reserving two bytes past
  // the capacity; the ASSERT before it stops the check when there is no block at all.
  EXPECT_EQ(x.data[x.capacity], 0);
  EXPECT_EQ(x.data[x.capacity + 1], 0);
}

// Resize with discard gives an empty block of the given capacity; text must be no longer than that
// capacity.
XData Filled(std::uint32_t capacity, const std::string& text) {
  XData x;
  EXPECT_TRUE(x.Resize(capacity, true));
  std::memcpy(x.data, text.data(), text.size());
  x.SetSize(std::uint32_t(text.size()));
  return x;
}

TEST(XData, ResizeCases) {
  struct Case {
    const char* name;
    std::uint32_t n;
    bool discard;
    std::uint32_t capacity;
    std::string content;
    // Whether data still points at the block held before; only an unchanged capacity keeps the
    // same block.
    bool sameBlock;
  };
  // Each starts from capacity 8 holding "abcdef".
  const Case cases[] = {
      {"same capacity, discard", 8, true, 8, "", true},
      {"same capacity, keep", 8, false, 8, "abcdef", true},
      {"smaller, keep", 4, false, 4, "abcd", false},
      {"larger, keep", 20, false, 20, "abcdef", false},
      {"larger, discard", 20, true, 20, "", false},
  };
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    [&] {
      XData x = Filled(8, "abcdef");
      const std::uint8_t* before = x.data;
      ASSERT_TRUE(x.Resize(c.n, c.discard)) << c.name;
      EXPECT_EQ(x.capacity, c.capacity) << c.name;
      // Keeping copies up to the new capacity, so shrinking abcdef to 4 leaves abcd, while
      // discarding leaves size 0 even when the capacity is unchanged.
      EXPECT_EQ(Content(x), c.content) << c.name;
      EXPECT_EQ(x.data == before, c.sameBlock) << c.name;
      ExpectTerminated(x);
    }();
  }
  XData x = Filled(8, "abcdef");
  // Resize to 0 releases the block entirely, unlike an empty file read, which keeps a block of two
  // zero bytes; it still counts as success.
  ASSERT_TRUE(x.Resize(0, false));
  EXPECT_EQ(x.data, nullptr);
  EXPECT_EQ(x.capacity, 0u);
  EXPECT_EQ(x.size, 0u);
}

TEST(XData, EnsureCapacityOnlyGrows) {
  XData x;
  ASSERT_TRUE(x.EnsureCapacity(8, true));
  EXPECT_EQ(x.capacity, 8u);
  EXPECT_EQ(x.size, 0u);
  ExpectTerminated(x);
  const std::uint8_t* block = x.data;
  // A request below the current capacity changes nothing, so both the block and its capacity of 8
  // stay.
  ASSERT_TRUE(x.EnsureCapacity(5, true));
  EXPECT_EQ(x.data, block);
  EXPECT_EQ(x.capacity, 8u);
}

TEST(XData, SetSizeNeverPassesTheCapacity) {
  XData x;
  EXPECT_EQ(x.SetSize(3), 0u);
  ASSERT_TRUE(x.Resize(4, true));
  // SetSize returns the size it actually set: asking for 10 with capacity 4 gives 4, and with no
  // block any request gives 0.
  EXPECT_EQ(x.SetSize(10), 4u);
  EXPECT_EQ(x.SetSize(2), 2u);
  EXPECT_EQ(x.capacity, 4u);
}

TEST(XData, MovingHandsOverTheBlock) {
  XData a = Filled(8, "abc");
  const std::uint8_t* block = a.data;
  XData b(std::move(a));
  EXPECT_EQ(b.data, block);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.capacity, 0u);
  XData c = Filled(4, "zz");
  c = std::move(b);
  EXPECT_EQ(Content(c), "abc");
  EXPECT_EQ(b.size, 0u);
}

TEST(XData, ReadsWholeFilesAndCutsAtTheLimit) {
  test::ScratchFolder dir;
  const std::string thousand(1000, 'q');
  WriteText(dir.File("thousand"), std::string("head") + thousand.substr(4));
  WriteText(dir.File("empty"), "");

  XData x;
  ASSERT_TRUE(x.ReadFileW(platform::Utf8ToUtf16(dir.File("thousand")).c_str(), 100));
  // The limit cuts the 1000-byte file to 100 bytes, and the block is sized to what was read rather
  // than to the whole file.
  EXPECT_EQ(x.size, 100u);
  EXPECT_EQ(x.capacity, 100u);
  EXPECT_EQ(Content(x).substr(0, 4), "head");
  ExpectTerminated(x);

  ASSERT_TRUE(x.ReadFileA(dir.File("thousand").c_str(), 0));
  EXPECT_EQ(x.size, 1000u);
  ExpectTerminated(x);

  ASSERT_TRUE(x.ReadFileA(dir.File("empty").c_str(), 0));
  EXPECT_EQ(x.size, 0u);
  ExpectTerminated(x);  // an empty file still gets a block of two zero bytes

  EXPECT_FALSE(x.ReadFileA(dir.File("missing").c_str(), 0));
  // A failed read leaves no block behind and drops what the previous read had loaded.
  EXPECT_EQ(x.data, nullptr);
  EXPECT_FALSE(x.ReadFileA(nullptr, 0));
  EXPECT_FALSE(x.ReadFileW(nullptr, 0));
  EXPECT_FALSE(x.ReadStream(nullptr, 0));
}

TEST(XData, ReadsUtf16Paths) {
  test::ScratchFolder dir;
  WriteText(dir.File("吃鸡.txt"), "chicken");
  XData x;
  ASSERT_TRUE(x.ReadFileW(platform::Utf8ToUtf16(dir.File("吃鸡.txt")).c_str(), 0));
  EXPECT_EQ(Content(x), "chicken");
}

#ifndef _WIN32
// F_GETFD failing with EBADF is the only result taken as closed; any other error counts as still
// open.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }
#endif

// A pipe cannot tell its length: the read fails instead of returning
// whatever part happened to be there.
TEST(XData, PipeFailsAndIsClosed) {
#ifdef _WIN32
  GTEST_SKIP() << "asks whether a descriptor is still open with fcntl, which Windows lacks";
#else
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "data", 4), 4);
  close(fds[1]);
  std::FILE* stream = fdopen(fds[0], "rb");
  ASSERT_NE(stream, nullptr);
  XData x = Filled(8, "old");
  // ReadStream takes the stream over: the test never calls fclose, yet the descriptor must be
  // closed even though the read failed and the old content was dropped.
  EXPECT_FALSE(x.ReadStream(stream, 0));
  EXPECT_EQ(x.data, nullptr);
  EXPECT_EQ(x.size, 0u);
  EXPECT_FALSE(IsOpen(fds[0]));
#endif
}

// A file of 4 GiB - 2 bytes does not fit a block with its two zero bytes in
// 32 bits: it fails rather than coming back cut. A limit still cuts it.
TEST(XData, FileTooLargeForTheBufferFails) {
  test::ScratchFolder dir;
  const std::string path = dir.File("sparse");
  {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate makes a sparse file of 0xFFFFFFFE bytes without writing them; adding the two zero
    // bytes would need 2^32, which does not fit in 32 bits.
    const bool sized = ftruncate(fd, 0xFFFFFFFEll) == 0;
    close(fd);
    if (!sized) GTEST_SKIP() << "no sparse files here";
  }
  XData x;
  EXPECT_FALSE(x.ReadFileA(path.c_str(), 0));
  EXPECT_EQ(x.data, nullptr);
  // A limit of 0xFFFFFFFF is above the file's length, so it cuts nothing and the read still fails.
  EXPECT_FALSE(x.ReadFileA(path.c_str(), 0xFFFFFFFF));
  ASSERT_TRUE(x.ReadFileA(path.c_str(), 100));
  EXPECT_EQ(x.size, 100u);
}

TEST(XData, ReadCountDecision) {
  struct Case {
    std::int64_t length;
    std::uint32_t max;
    std::int64_t count;
  };
  // The count is the length cut to max, where max 0 means no limit. It is -1 when the length is
  // unknown or when the count plus two zero bytes would pass 0xFFFFFFFF, so 0xFFFFFFFD is the
  // largest count allowed.
  const Case cases[] = {
      {-1, 0, -1},                  // length unknown
      {-1, 100, -1},                // even with a limit: a pipe is not read by halves
      {0, 0, 0},
      {1000, 0, 1000},
      {1000, 100, 100},
      {1000, 1000, 1000},
      {1000, 5000, 1000},
      {0xFFFFFFFDll, 0, 0xFFFFFFFDll},
      {0xFFFFFFFEll, 0, -1},
      {0x100000000ll, 0, -1},
      {0x100000000ll, 0xFFFFFFFD, 0xFFFFFFFDll},
      {0x100000000ll, 0xFFFFFFFE, -1},
      {0x7FFFFFFFFFFFFFFFll, 4096, 4096},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StreamReadCount(c.length, c.max), c.count) << c.length << " max " << c.max;
  }
}

TEST(XData, WritesAllOrAtMostTheLimit) {
  test::ScratchFolder dir;
  const std::u16string path = platform::Utf8ToUtf16(dir.File("out"));
  XData x = Filled(16, "0123456789");
  // A limit of 4 writes only the first 4 of the 10 bytes.
  ASSERT_TRUE(x.WriteFileW(path.c_str(), 4));
  XData back;
  ASSERT_TRUE(back.ReadFileW(path.c_str(), 0));
  EXPECT_EQ(Content(back), "0123");
  ASSERT_TRUE(x.WriteFileW(path.c_str(), 0));  // truncates what was there
  ASSERT_TRUE(back.ReadFileW(path.c_str(), 0));
  EXPECT_EQ(Content(back), "0123456789");

  XData empty;
  EXPECT_FALSE(empty.WriteFileW(path.c_str(), 0));
  EXPECT_FALSE(x.WriteFileW(nullptr, 0));
  EXPECT_FALSE(x.WriteFileW(platform::Utf8ToUtf16(dir.File("no/such/folder")).c_str(), 0));
  EXPECT_FALSE(x.WriteStream(nullptr, 0));
}

// The bytes sit in the stream's buffer until fclose; a full disk shows only
// there, and must not pass for a successful write.
TEST(XData, WriteThatFailsOnCloseIsAFailure) {
  // /dev/full accepts the open and lets bytes into the stream buffer, but fails every flush with
  // ENOSPC.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  XData x = Filled(16, "0123456789");
  EXPECT_FALSE(x.WriteStream(full, 0));
}

}  // namespace
}  // namespace marrowby
