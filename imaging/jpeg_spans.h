#pragma once
// A JPEG stream as the ordered byte spans it is made of, never joined into
// one block: a copy would cost a megabyte and a half of fresh pages. The
// spans lie in blocks the stream owns (an encoder's output, re-made pieces,
// headers) or in memory that outlives it (a template in a loaded module,
// constant markers).
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/base/malloc_block.h"
#include "platform/base/write_all.h"

namespace marrowby {

class JpegSpans {
 public:
  JpegSpans() = default;
  // A stream moved from is empty.
  JpegSpans(JpegSpans&& other) noexcept { *this = std::move(other); }
  JpegSpans& operator=(JpegSpans&& other) noexcept {
    if (this != &other) {
      blocks_ = std::exchange(other.blocks_, {});
      pieces_ = std::exchange(other.pieces_, {});
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  JpegSpans(const JpegSpans&) = delete;
  JpegSpans& operator=(const JpegSpans&) = delete;

  std::span<const platform::FilePiece> pieces() const { return pieces_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The whole stream in one block, for those who must have it so (a
  // decoder); writing never needs it.
  std::vector<std::uint8_t> Joined() const;

  // The block alone becomes the stream (empty block: empty stream).
  void Adopt(platform::MallocBlock block);
  // Keeps the block for spans that lie in it.
  void Own(platform::MallocBlock block);
  // Bytes that follow the stream so far; a span that starts where the last
  // one ends extends it.
  void Append(const void* data, std::size_t size);
  void Reset();

  friend bool operator==(const JpegSpans& a, const JpegSpans& b);

 private:
  std::vector<platform::MallocBlock> blocks_;
  std::vector<platform::FilePiece> pieces_;
  std::size_t size_ = 0;
};

}  // namespace marrowby
