#pragma once
// MD5 as published in RFC 1321, and the hex helpers the update machinery uses
// to name manifests and downloaded files by their digests.
#include <cstddef>
#include <cstdint>

namespace marrowby {

class XMD5 {
 public:
  XMD5() { Init(); }
  virtual ~XMD5() = default;

  void Init();
  void Update(const void* data, std::size_t count);
  // Pads and processes the last block(s); call once, after the last Update.
  void Final();
  // The 16 digest bytes (A, B, C, D little-endian) followed by a 0 byte.
  const std::uint8_t* Digest();

 private:
  void ProcessBlock(const std::uint8_t* block);

  std::uint8_t digest_[17] = {};
  std::uint8_t block_[64] = {};
  std::uint32_t blockFill_ = 0;
  // 64 bits wide so that inputs of 4 GiB and more get the right length field.
  std::uint64_t byteCount_ = 0;
  std::uint32_t state_[4] = {};
};

// Two characters per byte, high nibble first; writes no terminator. When the
// capacity is short only capacity / 2 bytes are encoded. Returns the
// characters written, 0 when out or bytes is null.
std::size_t HexEncode(char16_t* out, std::size_t capacity, const std::uint8_t* bytes,
                      std::size_t byteCount, bool upperCase);

// Writes 32 upper-case hex characters to outHex (33 zero-filled units).
// False for null arguments or an empty block.
bool Md5HexOfBytes(char16_t* outHex, const void* bytes, std::size_t byteCount);

// Streams the file in 64 KiB pieces. False when a pointer is null, the file
// cannot be opened or reading it fails part-way.
bool Md5OfFile(std::uint8_t outDigest[16], const char16_t* path);
bool Md5HexOfFile(char16_t* outHex, const char16_t* path, bool upperCase);

}  // namespace marrowby
