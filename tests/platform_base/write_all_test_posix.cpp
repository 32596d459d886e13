// Every byte of a list of pieces, in order, however the kernel cuts the write.
#include "platform/base/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace marrowby::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pieces of the given sizes cut from one pattern, and what they make together.
struct Cut {
  Bytes whole;
  std::vector<FilePiece> pieces;
};

Cut CutInto(const std::vector<std::size_t>& sizes) {
  Cut cut;
  std::size_t total = 0;
  for (const std::size_t size : sizes) total += size;
  cut.whole.resize(total);
  for (std::size_t i = 0; i < total; ++i) cut.whole[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  std::size_t offset = 0;
  for (const std::size_t size : sizes) {
    // A piece without bytes may carry no address at all.
    cut.pieces.push_back({size == 0 ? nullptr : cut.whole.data() + offset, size});
    offset += size;
  }
  return cut;
}

Bytes ReadAll(int fd) {
  Bytes bytes;
  std::uint8_t buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

Bytes WrittenToAFile(std::span<const FilePiece> pieces, bool* ok) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return {};
  const int fd = ::fileno(file);
  *ok = WriteAll(fd, pieces);
  ::lseek(fd, 0, SEEK_SET);
  Bytes bytes = ReadAll(fd);
  std::fclose(file);
  return bytes;
}

TEST(WriteAll, WritesEveryPieceInOrder) {
  std::vector<std::size_t> many;  // more than one writev takes (IOV_MAX is 1024)
  for (std::size_t i = 0; i < 2500; ++i) many.push_back(i % 5 == 0 ? 0 : (i * 37) % 600 + 1);
  const struct {
    const char* what;
    std::vector<std::size_t> sizes;
  } cases[] = {
      {"nothing", {}},
      {"only empty pieces", {0, 0, 0}},
      {"one piece", {1500000}},
      {"empty pieces between and at the ends", {0, 3, 0, 0, 70000, 1, 0}},
      {"2500 pieces", many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Cut cut = CutInto(c.sizes);
    bool ok = false;
    EXPECT_EQ(WrittenToAFile(cut.pieces, &ok), cut.whole);
    EXPECT_TRUE(ok);
  }
}

std::atomic<int> interruptions{0};
extern "C" void CountInterruption(int) { interruptions.fetch_add(1); }

// A slow reader that interrupts the writer after each read: writev then
// returns having written part of what it was given (or fails with EINTR),
// and the rest must still follow, in order.
TEST(WriteAll, GoesOnAfterShortWritesAndInterruptions) {
  struct sigaction action {};
  struct sigaction saved {};
  action.sa_handler = CountInterruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the system call returns early
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &saved), 0);
  interruptions = 0;

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < 1500; ++i) sizes.push_back(i % 3 == 0 ? 4000 : 900);
  const Cut cut = CutInto(sizes);

  const pthread_t writer = ::pthread_self();
  Bytes received;
  std::thread reader([&] {
    std::uint8_t buffer[3000];
    while (true) {
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      received.insert(received.end(), buffer, buffer + n);
      ::pthread_kill(writer, SIGUSR1);
    }
  });
  const bool ok = WriteAll(pipeFds[1], cut.pieces);
  const int error = errno;
  ::close(pipeFds[1]);
  reader.join();
  ::close(pipeFds[0]);
  ::sigaction(SIGUSR1, &saved, nullptr);

  EXPECT_TRUE(ok) << std::strerror(error);
  EXPECT_EQ(received, cut.whole);
  EXPECT_GT(interruptions.load(), 100);
}

TEST(WriteAll, AFailureIsFalseWithErrno) {
  const Cut cut = CutInto({100, 0, 70000});
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  errno = 0;
  EXPECT_FALSE(WriteAll(full, cut.pieces));
  EXPECT_EQ(errno, ENOSPC);
  ::close(full);

  const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  errno = 0;
  EXPECT_FALSE(WriteAll(readOnly, cut.whole.data(), cut.whole.size()));
  EXPECT_EQ(errno, EBADF);
  ::close(readOnly);
}

}  // namespace
}  // namespace marrowby::platform
