// Standard output's writer: text and gathered pieces leave in the order they
// were given, and a lost write is kept as the stream's error.
#include "cli/checked_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace marrowby::cli {
namespace {

using platform::FilePiece;

std::string ReadBack(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  return text;
}

TEST(CheckedOutput, TextAndPiecesKeepTheirOrder) {
  const std::string small(100, 's');
  const std::string large(20000, 'L');  // more than the buffer holds
  const FilePiece fitting[] = {{"<", 1}, {small.data(), small.size()}, {nullptr, 0}, {">", 1}};
  const FilePiece overflowing[] = {{"[", 1}, {large.data(), large.size()}, {"]", 1}};

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // Its own descriptor: Close() closes it.
  CheckedOutput out(::dup(::fileno(file)));
  out << "head ";
  out.Write(fitting);
  out << " middle ";
  out.Write(overflowing);
  out << " tail";
  out.Write(std::span<const FilePiece>());
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(ReadBack(file), "head <" + small + "> middle [" + large + "] tail");
  std::fclose(file);
}

TEST(CheckedOutput, ALostGatheredWriteIsTheStreamsError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no always-full device (/dev/full) to lose a write on";
#else
  CheckedOutput out(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  out << "line\n";
  const std::string large(20000, 'x');
  const FilePiece pieces[] = {{large.data(), large.size()}};
  out.Write(pieces);
  EXPECT_FALSE(out.ok());
  EXPECT_EQ(out.error(), ENOSPC);
  EXPECT_FALSE(out.Close());
#endif
}

}  // namespace
}  // namespace marrowby::cli
