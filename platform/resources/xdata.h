#pragma once
// XData: a growable byte buffer whose block always ends with two zero bytes,
// so a block filled to its capacity still reads as a NUL-terminated narrow or
// UTF-16 string. Loaders read whole files and resources into it.
#include <cstdint>
#include <cstdio>

namespace marrowby {

class XData {
 public:
  XData() = default;
  virtual ~XData();
  XData(const XData&) = delete;
  XData& operator=(const XData&) = delete;
  XData(XData&& other) noexcept;
  XData& operator=(XData&& other) noexcept;

  // Frees the block; all three fields become zero.
  void Clear();
  // Sets the capacity to n. discard: the content may be dropped (size 0);
  // otherwise the first min(size, n) bytes are kept. False (and the buffer
  // empty) when the block cannot be allocated.
  bool Resize(std::uint32_t n, bool discard);
  // Resize(n, discard) unless the capacity is already at least n.
  bool EnsureCapacity(std::uint32_t n, bool discard);
  // size = min(n, capacity); never grows the block.
  std::uint32_t SetSize(std::uint32_t n);

  // Read a whole stream into a fresh block; max 0 means no limit, otherwise at
  // most max bytes. False, with the buffer empty, when the stream is null or
  // cannot be read whole: a short read, a length that cannot be told (a pipe)
  // or a length that does not fit the buffer (4 GiB - 2 or more). The stream
  // is closed on every path.
  bool ReadStream(std::FILE* stream, std::uint32_t max);
  // Writes the content (max 0: all of it; otherwise at most max bytes); true
  // exactly when every byte was written. Closes the stream.
  bool WriteStream(std::FILE* stream, std::uint32_t max);
  // Clear, then read the file ("rb"). The narrow path is UTF-8.
  bool ReadFileA(const char* path, std::uint32_t max);
  bool ReadFileW(const char16_t* path, std::uint32_t max);
  // False without a block or a path; the file is replaced whole
  // (platform/base/atomic_file.h), never truncated first.
  bool WriteFileW(const char16_t* path, std::uint32_t max);

  std::uint32_t capacity = 0;
  std::uint32_t size = 0;
  std::uint8_t* data = nullptr;
};

// How many bytes ReadStream takes from a stream whose length is `length`
// (negative: not known) with the limit max; -1 when the read must fail.
std::int64_t StreamReadCount(std::int64_t length, std::uint32_t max);

}  // namespace marrowby
