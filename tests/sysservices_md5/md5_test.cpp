/*
 * Checks the MD5 service against known digests, against the same message fed in pieces, after a
 * reset by Init, past a 4 GiB length, through the hex encoders, and on files compared with the
 * output of md5sum. XMD5 is driven by Update calls, then Final, then Digest. HexOf turns the 16
 * digest bytes into md5sum's lowercase text, so every check compares strings. The file cases write
 * content into a scratch folder that the fixture owns, then hash it both through the service and
 * through md5sum read from a pipe.
 */
#include "sysservices/md5.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "tests/support/program_run.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;

// The 16 bytes become 32 digits, and the 33rd char16_t keeps the zero from the initialiser, so
// Utf16ToUtf8 gets a terminated string; lower case by default matches md5sum.
std::string HexOf(const std::uint8_t* digest, bool upper = false) {
  char16_t out[33] = {};
  HexEncode(out, 32, digest, 16, upper);
  return platform::Utf16ToUtf8(out);
}

// Hashes the whole message in one Update; Final must run before Digest is read.
std::string Md5Of(const std::string& message) {
  XMD5 md5;
  md5.Update(message.data(), message.size());
  md5.Final();
  return HexOf(md5.Digest());
}

struct Vector {
  std::string message;
  const char* digest;
};

// RFC 1321, appendix A.5, and messages on either side of the point where
// the length field no longer fits in the last block (references: md5sum).
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
    {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
};

// The length goes into the message on failure because many vectors are runs of 'a' that differ
// only in size.
TEST(Md5, MatchesReferenceDigests) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(Md5Of(v.message), v.digest) << "length " << v.message.size();
  }
}

TEST(Md5, SplitFeedingGivesTheSameDigest) {
  // Pieces that straddle the 64-byte block in every way the buffering allows.
  std::string message;
  // 300 bytes cycling through 61 letters: four full 64-byte blocks plus 44 bytes, so every piece
  // size below leaves a short tail.
  for (int i = 0; i < 300; ++i) message.push_back(char('A' + i % 61));
  const std::string whole = Md5Of(message);
  for (std::size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 129u}) {
    XMD5 md5;
    for (std::size_t at = 0; at < message.size(); at += piece) {
      // The last piece is whatever remains, for example with pieces of 129 the offsets are 0, 129
      // and 258, and the last piece is 42 bytes.
      md5.Update(message.data() + at, std::min(piece, message.size() - at));
    }
    md5.Final();
    EXPECT_EQ(HexOf(md5.Digest()), whole) << "pieces of " << piece;
  }
}

TEST(Md5, InitStartsAFreshDigest) {
  XMD5 md5;
  md5.Update("garbage", 7);
  // Init discards "garbage", so the result must equal the plain "abc" digest from the reference
  // table.
  md5.Init();
  md5.Update("abc", 3);
  md5.Final();
  EXPECT_EQ(HexOf(md5.Digest()), "900150983cd24fb0d6963f7d28e17f72");
  // The byte after the 16 digest bytes must be zero after Final.
  EXPECT_EQ(md5.Digest()[16], 0);
}

TEST(Md5, LengthFieldHoldsCountsOf4GiBAndMore) {
#ifndef NDEBUG
  GTEST_SKIP() << "hashes 4 GiB; runs in optimised builds only";
#else
  // 2^32 zero bytes then "abc", fed as the file reader does: in 64 KiB
  // pieces. Reference: md5sum of a sparse file with the same content.
  std::vector<std::uint8_t> zeros(65536, 0);
  XMD5 md5;
  // 65536 pieces of 65536 bytes make 2^32 bytes, so the bit count no longer fits in 32 bits.
  for (int i = 0; i < 65536; ++i) md5.Update(zeros.data(), zeros.size());
  md5.Update("abc", 3);
  md5.Final();
  EXPECT_EQ(HexOf(md5.Digest()), "59eb8cc802c86d3eda7e0d1912f6a9c3");
#endif
}

TEST(Md5Hex, EncodesInEitherCaseAndCutsToCapacity) {
  const std::uint8_t bytes[] = {0x00, 0x9A, 0xBF, 0xF0};
  char16_t out[9] = {};
  // The return value is the count of digits written: 4 bytes give 8; the last argument picks upper
  // case.
  EXPECT_EQ(HexEncode(out, 8, bytes, 4, true), 8u);
  EXPECT_EQ(std::u16string(out), u"009ABFF0");
  EXPECT_EQ(HexEncode(out, 8, bytes, 4, false), 8u);
  EXPECT_EQ(std::u16string(out), u"009abff0");

  // An odd capacity drops the byte that would not fit whole.
  char16_t digestOut[33] = {};
  std::uint8_t digest[16] = {};
  // Capacity 31 holds 15 whole bytes, so 30 digits are written and the terminator lands at index
  // 30.
  EXPECT_EQ(HexEncode(digestOut, 31, digest, 16, true), 30u);
  EXPECT_EQ(digestOut[30], 0);

  // A null output or a null input writes nothing and returns 0.
  EXPECT_EQ(HexEncode(nullptr, 8, bytes, 4, true), 0u);
  EXPECT_EQ(HexEncode(out, 8, nullptr, 4, true), 0u);
}

TEST(Md5Hex, OfBytesIsUpperCaseAndRefusesAnEmptyBlock) {
  char16_t out[33] = {};
  // Takes no case argument and always writes upper case here.
  ASSERT_TRUE(Md5HexOfBytes(out, "abc", 3));
  EXPECT_EQ(platform::Utf16ToUtf8(out), "900150983CD24FB0D6963F7D28E17F72");

  char16_t untouched[33] = {};
  // Zero length, null data and a null output each fail without writing, so untouched stays all
  // zeros.
  EXPECT_FALSE(Md5HexOfBytes(untouched, "abc", 0));
  EXPECT_FALSE(Md5HexOfBytes(untouched, nullptr, 3));
  EXPECT_FALSE(Md5HexOfBytes(nullptr, "abc", 3));
  EXPECT_EQ(untouched[0], 0);
}

class Md5File : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& content) {
    const fs::path path = dir_ / name;
    // Binary mode keeps every byte, including zeros, as written.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Keeps only the first 32 characters of md5sum's line, which are the digest; an empty string on
  // a failed popen makes the comparison fail instead of crashing.
  static std::string Md5sum(const fs::path& path) {
    const std::string command = "md5sum " + test::ShellQuote(path.string());
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[64] = {};
    const std::size_t got = std::fread(line, 1, 32, pipe);
    pclose(pipe);
    return std::string(line, got);
  }

  const test::ScratchFolder folder_{"md5_test"};
  // folder_ is declared first, so it exists before dir_ binds to its path.
  const fs::path& dir_ = folder_.path();
};

TEST_F(Md5File, StreamsFilesAcrossPieceBoundaries) {
  // Sizes around the 64 KiB read piece, with a CJK name to exercise the path.
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 200003u}) {
    SCOPED_TRACE(::testing::Message() << size << " bytes");
    [&] {
      std::string content(size, '\0');
      // Mixes the index with its high bits so that neighbouring 64 KiB pieces hold different
      // bytes.
      for (std::size_t i = 0; i < size; ++i) content[i] = char((i * 131) ^ (i >> 9));
      const fs::path path = Write("文件_" + std::to_string(size), content);
      // The file functions take UTF-16 paths, so the UTF-8 name with its CJK characters is
      // converted.
      const std::u16string wide = platform::Utf8ToUtf16(path.string());

      std::uint8_t digest[16] = {};
      ASSERT_TRUE(Md5OfFile(digest, wide.c_str())) << size;
      EXPECT_EQ(HexOf(digest), Md5sum(path)) << size;

      char16_t upper[33] = {}, lower[33] = {};
      ASSERT_TRUE(Md5HexOfFile(upper, wide.c_str(), true));
      ASSERT_TRUE(Md5HexOfFile(lower, wide.c_str(), false));
      EXPECT_EQ(platform::Utf16ToUtf8(lower), Md5sum(path));
      EXPECT_EQ(HexOf(digest, true), platform::Utf16ToUtf8(upper));
    }();
  }
}

TEST_F(Md5File, FailsOnMissingOrUnreadableFiles) {
  std::uint8_t digest[16] = {};
  char16_t hex[33] = {};
  const std::u16string missing = platform::Utf8ToUtf16((dir_ / "missing").string());
  EXPECT_FALSE(Md5OfFile(digest, missing.c_str()));
  EXPECT_FALSE(Md5HexOfFile(hex, missing.c_str(), true));
  // A directory opens but cannot be read: no digest of "nothing" for it.
  const std::u16string directory = platform::Utf8ToUtf16(dir_.string());
  // A directory is the case where opening succeeds but reading does not.
  EXPECT_FALSE(Md5OfFile(digest, directory.c_str()));
  EXPECT_FALSE(Md5OfFile(nullptr, missing.c_str()));
  EXPECT_FALSE(Md5OfFile(digest, nullptr));
  // The failed Md5HexOfFile left hex unwritten.
  EXPECT_EQ(hex[0], 0);
}

}  // namespace
}  // namespace marrowby
