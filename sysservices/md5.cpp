/*
 * Computes MD5 digests of byte ranges and of files, and writes them as hexadecimal text. XMD5 is
 * used in the order Update, any number of times, then Final, then Digest. Input collects in a
 * 64-byte block_, with blockFill_ counting the pending bytes and byteCount_ counting the whole
 * message. ProcessBlock folds each full block into the four state_ words. Final pads the last
 * block and appends the bit length, and Digest serialises the state words little-endian. The free
 * functions wrap this sequence, and HexEncode formats the 16 bytes.
 */
#include "sysservices/md5.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/base/stdio_file.h"
#include "platform/base/utf.h"

namespace marrowby {
namespace {

// Files are read in pieces of 64 KiB, which are allocated on the heap rather than on the stack.
constexpr std::size_t kFilePiece = 65536;

// Every shift used here lies between 4 and 23, so neither shift amount is ever 0 or 32, which
// would be undefined for a 32-bit value.
inline std::uint32_t Rotl(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// Byte assembly keeps the result independent of the host's byte order; the
// compiler folds it into one load on little-endian machines.
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Clears any buffered input and the byte count, and sets the four state words to the algorithm's
// fixed starting values.
void XMD5::Init() {
  std::memset(block_, 0, sizeof block_);
  blockFill_ = 0;
  byteCount_ = 0;
  state_[0] = 0x67452301u;
  state_[1] = 0xefcdab89u;
  state_[2] = 0x98badcfeu;
  state_[3] = 0x10325476u;
}

// The four rounds of RFC 1321 section 3.4, written out so the compiler can
// keep the state in registers.
#define MD5_STEP(f, a, b, c, d, k, s, t) \
  a += f(b, c, d) + x[k] + t;            \
  a = b + Rotl(a, s)
// Bitwise select: where a bit of b is set the result takes c's bit, otherwise d's.
#define MD5_F(b, c, d) (d ^ (b & (c ^ d)))
// Bitwise select: where a bit of d is set the result takes b's bit, otherwise c's.
#define MD5_G(b, c, d) (c ^ (d & (b ^ c)))
#define MD5_H(b, c, d) (b ^ c ^ d)
#define MD5_I(b, c, d) (c ^ (b | ~d))

// p must point to 64 readable bytes. They are taken as sixteen little-endian words, x[0] to x[15].
void XMD5::ProcessBlock(const std::uint8_t* p) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLe32(p + 4 * i);
  // Each step rotates the roles of a, b, c and d. The results are added back into state_, not
  // assigned.
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  MD5_STEP(MD5_F, a, b, c, d, 0, 7, 0xd76aa478u);
  MD5_STEP(MD5_F, d, a, b, c, 1, 12, 0xe8c7b756u);
  MD5_STEP(MD5_F, c, d, a, b, 2, 17, 0x242070dbu);
  MD5_STEP(MD5_F, b, c, d, a, 3, 22, 0xc1bdceeeu);
  MD5_STEP(MD5_F, a, b, c, d, 4, 7, 0xf57c0fafu);
  MD5_STEP(MD5_F, d, a, b, c, 5, 12, 0x4787c62au);
  MD5_STEP(MD5_F, c, d, a, b, 6, 17, 0xa8304613u);
  MD5_STEP(MD5_F, b, c, d, a, 7, 22, 0xfd469501u);
  MD5_STEP(MD5_F, a, b, c, d, 8, 7, 0x698098d8u);
  MD5_STEP(MD5_F, d, a, b, c, 9, 12, 0x8b44f7afu);
  MD5_STEP(MD5_F, c, d, a, b, 10, 17, 0xffff5bb1u);
  MD5_STEP(MD5_F, b, c, d, a, 11, 22, 0x895cd7beu);
  MD5_STEP(MD5_F, a, b, c, d, 12, 7, 0x6b901122u);
  MD5_STEP(MD5_F, d, a, b, c, 13, 12, 0xfd987193u);
  MD5_STEP(MD5_F, c, d, a, b, 14, 17, 0xa679438eu);
  MD5_STEP(MD5_F, b, c, d, a, 15, 22, 0x49b40821u);

  MD5_STEP(MD5_G, a, b, c, d, 1, 5, 0xf61e2562u);
  MD5_STEP(MD5_G, d, a, b, c, 6, 9, 0xc040b340u);
  MD5_STEP(MD5_G, c, d, a, b, 11, 14, 0x265e5a51u);
  MD5_STEP(MD5_G, b, c, d, a, 0, 20, 0xe9b6c7aau);
  MD5_STEP(MD5_G, a, b, c, d, 5, 5, 0xd62f105du);
  MD5_STEP(MD5_G, d, a, b, c, 10, 9, 0x02441453u);
  MD5_STEP(MD5_G, c, d, a, b, 15, 14, 0xd8a1e681u);
  MD5_STEP(MD5_G, b, c, d, a, 4, 20, 0xe7d3fbc8u);
  MD5_STEP(MD5_G, a, b, c, d, 9, 5, 0x21e1cde6u);
  MD5_STEP(MD5_G, d, a, b, c, 14, 9, 0xc33707d6u);
  MD5_STEP(MD5_G, c, d, a, b, 3, 14, 0xf4d50d87u);
  MD5_STEP(MD5_G, b, c, d, a, 8, 20, 0x455a14edu);
  MD5_STEP(MD5_G, a, b, c, d, 13, 5, 0xa9e3e905u);
  MD5_STEP(MD5_G, d, a, b, c, 2, 9, 0xfcefa3f8u);
  MD5_STEP(MD5_G, c, d, a, b, 7, 14, 0x676f02d9u);
  MD5_STEP(MD5_G, b, c, d, a, 12, 20, 0x8d2a4c8au);

  MD5_STEP(MD5_H, a, b, c, d, 5, 4, 0xfffa3942u);
  MD5_STEP(MD5_H, d, a, b, c, 8, 11, 0x8771f681u);
  MD5_STEP(MD5_H, c, d, a, b, 11, 16, 0x6d9d6122u);
  MD5_STEP(MD5_H, b, c, d, a, 14, 23, 0xfde5380cu);
  MD5_STEP(MD5_H, a, b, c, d, 1, 4, 0xa4beea44u);
  MD5_STEP(MD5_H, d, a, b, c, 4, 11, 0x4bdecfa9u);
  MD5_STEP(MD5_H, c, d, a, b, 7, 16, 0xf6bb4b60u);
  MD5_STEP(MD5_H, b, c, d, a, 10, 23, 0xbebfbc70u);
  MD5_STEP(MD5_H, a, b, c, d, 13, 4, 0x289b7ec6u);
  MD5_STEP(MD5_H, d, a, b, c, 0, 11, 0xeaa127fau);
  MD5_STEP(MD5_H, c, d, a, b, 3, 16, 0xd4ef3085u);
  MD5_STEP(MD5_H, b, c, d, a, 6, 23, 0x04881d05u);
  MD5_STEP(MD5_H, a, b, c, d, 9, 4, 0xd9d4d039u);
  MD5_STEP(MD5_H, d, a, b, c, 12, 11, 0xe6db99e5u);
  MD5_STEP(MD5_H, c, d, a, b, 15, 16, 0x1fa27cf8u);
  MD5_STEP(MD5_H, b, c, d, a, 2, 23, 0xc4ac5665u);

  MD5_STEP(MD5_I, a, b, c, d, 0, 6, 0xf4292244u);
  MD5_STEP(MD5_I, d, a, b, c, 7, 10, 0x432aff97u);
  MD5_STEP(MD5_I, c, d, a, b, 14, 15, 0xab9423a7u);
  MD5_STEP(MD5_I, b, c, d, a, 5, 21, 0xfc93a039u);
  MD5_STEP(MD5_I, a, b, c, d, 12, 6, 0x655b59c3u);
  MD5_STEP(MD5_I, d, a, b, c, 3, 10, 0x8f0ccc92u);
  MD5_STEP(MD5_I, c, d, a, b, 10, 15, 0xffeff47du);
  MD5_STEP(MD5_I, b, c, d, a, 1, 21, 0x85845dd1u);
  MD5_STEP(MD5_I, a, b, c, d, 8, 6, 0x6fa87e4fu);
  MD5_STEP(MD5_I, d, a, b, c, 15, 10, 0xfe2ce6e0u);
  MD5_STEP(MD5_I, c, d, a, b, 6, 15, 0xa3014314u);
  MD5_STEP(MD5_I, b, c, d, a, 13, 21, 0x4e0811a1u);
  MD5_STEP(MD5_I, a, b, c, d, 4, 6, 0xf7537e82u);
  MD5_STEP(MD5_I, d, a, b, c, 11, 10, 0xbd3af235u);
  MD5_STEP(MD5_I, c, d, a, b, 2, 15, 0x2ad7d2bbu);
  MD5_STEP(MD5_I, b, c, d, a, 9, 21, 0xeb86d391u);

  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

void XMD5::Update(const void* data, std::size_t count) {
  if (data == nullptr || count == 0) return;
  const auto* in = static_cast<const std::uint8_t*>(data);
  byteCount_ += count;
  // A partly filled block is topped up first. Example: blockFill_ 60 and count 10 take 4 bytes,
  // the full block is processed, and the remaining 6 are buffered.
  if (blockFill_ != 0) {
    const std::size_t take = std::min<std::size_t>(64 - blockFill_, count);
    std::memcpy(block_ + blockFill_, in, take);
    blockFill_ += std::uint32_t(take);
    in += take;
    count -= take;
    if (blockFill_ < 64) return;
    ProcessBlock(block_);
    blockFill_ = 0;
  }
  // Whole blocks straight from the input; the loads are byte-wise, so any
  // alignment will do.
  for (; count >= 64; in += 64, count -= 64) ProcessBlock(in);
  // Fewer than 64 bytes remain here, and they wait in block_ for the next Update or for Final.
  std::memcpy(block_, in, count);
  blockFill_ = std::uint32_t(count);
}

void XMD5::Final() {
  // The length is counted in bits, modulo 2^64, taken before padding changes anything.
  const std::uint64_t bits = byteCount_ * 8;
  block_[blockFill_] = 0x80;
  // From a fill of 56 on, the 0x80 byte leaves no room for the 8-byte length. Example: fill 56
  // puts 0x80 at 56, zeros 57 to 63 and processes that block, and the length then goes into a
  // fresh zeroed block.
  if (blockFill_ >= 56) {
    std::memset(block_ + blockFill_ + 1, 0, 63 - blockFill_);
    ProcessBlock(block_);
    // Only bytes 0 to 55 need clearing, since the length overwrites bytes 56 to 63.
    std::memset(block_, 0, 56);
  } else {
    std::memset(block_ + blockFill_ + 1, 0, 55 - blockFill_);
  }
  // The bit count is stored as two little-endian words, low word first.
  StoreLe32(block_ + 56, std::uint32_t(bits));
  StoreLe32(block_ + 60, std::uint32_t(bits >> 32));
  ProcessBlock(block_);
  blockFill_ = 0;
}

const std::uint8_t* XMD5::Digest() {
  for (int i = 0; i < 4; ++i) StoreLe32(digest_ + 4 * i, state_[i]);
  // Writes a zero byte after the 16 digest bytes. Digest reads state_ as it is, so the result
  // means something only after Final.
  digest_[16] = 0;
  return digest_;
}

std::size_t HexEncode(char16_t* out, std::size_t capacity, const std::uint8_t* bytes,
                      std::size_t byteCount, bool upperCase) {
  if (out == nullptr || bytes == nullptr) return 0;
  const char* alphabet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  // Output is cut to what fits, with two characters per byte, and no terminator is written. The
  // return value is the number of characters written.
  if (byteCount > capacity / 2) byteCount = capacity / 2;
  for (std::size_t i = 0; i < byteCount; ++i) {
    out[2 * i] = char16_t(alphabet[bytes[i] >> 4]);
    out[2 * i + 1] = char16_t(alphabet[bytes[i] & 0x0F]);
  }
  return 2 * byteCount;
}

bool Md5HexOfBytes(char16_t* outHex, const void* bytes, std::size_t byteCount) {
  // Empty input is refused and nothing is written. On success exactly 32 uppercase characters are
  // written, with no terminator.
  if (outHex == nullptr || bytes == nullptr || byteCount == 0) return false;
  XMD5 md5;
  md5.Update(bytes, byteCount);
  md5.Final();
  return HexEncode(outHex, 32, md5.Digest(), 16, true) == 32;
}

bool Md5OfFile(std::uint8_t outDigest[16], const char16_t* path) {
  if (outDigest == nullptr || path == nullptr) return false;
  const std::string narrow = platform::Utf16ToUtf8(path);
  FilePtr file(platform::OpenStdioFile(narrow, "rb"));
  if (!file) return false;
  // The nothrow form reports a failed allocation as a false result instead of throwing.
  std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow) std::uint8_t[kFilePiece]);
  if (!piece) return false;
  XMD5 md5;
  for (;;) {
    const std::size_t got = std::fread(piece.get(), 1, kFilePiece, file.get());
    // fread returns 0 both at end of file and on error; ferror below tells the two apart. An empty
    // file yields the digest of empty input.
    if (got == 0) break;
    md5.Update(piece.get(), got);
  }
  // A read error would otherwise pass off the digest of a truncated file.
  if (std::ferror(file.get())) return false;
  md5.Final();
  std::memcpy(outDigest, md5.Digest(), 16);
  return true;
}

bool Md5HexOfFile(char16_t* outHex, const char16_t* path, bool upperCase) {
  if (outHex == nullptr || path == nullptr) return false;
  std::uint8_t digest[16];
  if (!Md5OfFile(digest, path)) return false;
  // outHex needs room for 32 characters, and no terminator is added.
  return HexEncode(outHex, 32, digest, 16, upperCase) == 32;
}

}  // namespace marrowby
