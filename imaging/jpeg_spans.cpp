/*
 * Append adds pieces or extends the last one and keeps the running total. Own and Adopt keep
 * malloc'd blocks alive beside the pieces, and Joined and equality flatten the stream on demand.
 */
#include "imaging/jpeg_spans.h"

namespace marrowby {

std::vector<std::uint8_t> JpegSpans::Joined() const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size_);
  for (const platform::FilePiece& piece : pieces_) {
    const auto* data = static_cast<const std::uint8_t*>(piece.data);
    bytes.insert(bytes.end(), data, data + piece.size);
  }
  return bytes;
}

void JpegSpans::Adopt(platform::MallocBlock block) {
  Reset();
  if (block.empty()) return;
  Append(block.get(), block.size());
  Own(std::move(block));
}

void JpegSpans::Own(platform::MallocBlock block) {
  if (!block.empty()) blocks_.push_back(std::move(block));
}

void JpegSpans::Append(const void* data, std::size_t size) {
  if (size == 0) return;
  if (!pieces_.empty()) {
    platform::FilePiece& last = pieces_.back();
    // Contiguous spans merge, so bytes appended in several calls can stay one piece.
    if (static_cast<const std::uint8_t*>(last.data) + last.size == data) {
      last.size += size;
      size_ += size;
      return;
    }
  }
  pieces_.push_back({data, size});
  size_ += size;
}

void JpegSpans::Reset() {
  pieces_.clear();
  // Owned blocks go together with the pieces that may point into them.
  blocks_.clear();
  size_ = 0;
}

bool operator==(const JpegSpans& a, const JpegSpans& b) {
  // Streams with the same bytes compare equal however their pieces are split; unequal sizes skip
  // the joining.
  return a.size_ == b.size_ && a.Joined() == b.Joined();
}

}  // namespace marrowby
