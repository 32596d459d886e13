#include "card/card_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "imaging/atomic_file.h"
#include "imaging/jpeg_codec.h"

namespace marrowby {
namespace {

void Explain(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
}

}  // namespace

std::vector<std::uint8_t> CardJpeg::Joined() const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size_);
  for (const platform::FilePiece& piece : pieces_) {
    const auto* data = static_cast<const std::uint8_t*>(piece.data);
    bytes.insert(bytes.end(), data, data + piece.size);
  }
  return bytes;
}

void CardJpeg::Adopt(MallocBlock block, std::size_t size) {
  Reset();
  if (block == nullptr) return;
  Append(block.get(), size);
  Own(std::move(block));
}

void CardJpeg::Own(MallocBlock block) {
  if (block != nullptr) blocks_.push_back(std::move(block));
}

void CardJpeg::Append(const void* data, std::size_t size) {
  if (size == 0) return;
  if (!pieces_.empty()) {
    platform::FilePiece& last = pieces_.back();
    if (static_cast<const std::uint8_t*>(last.data) + last.size == data) {
      last.size += size;
      size_ += size;
      return;
    }
  }
  pieces_.push_back({data, size});
  size_ += size;
}

void CardJpeg::Reset() {
  pieces_.clear();
  blocks_.clear();
  size_ = 0;
}

bool operator==(const CardJpeg& a, const CardJpeg& b) {
  return a.size_ == b.size_ && a.Joined() == b.Joined();
}

JpegEncoding CardJpegEncoding(int quality) {
  return JpegEncoding{quality, JpegChroma::Full, 0};
}

bool EncodeCardJpeg(const IImage& canvas, int quality, CardJpeg& jpeg) {
  jpeg.Reset();
  if (canvas.GetBits() == nullptr || canvas.GetBitsPerPixel() != 32) return false;
  // Straight from the B,G,R,A rows, without a 6 MB packed copy.
  std::uint8_t* block = nullptr;
  unsigned long size = 0;
  if (!EncodeJpegBgrx(canvas.GetBits(), canvas.GetWidth(), canvas.GetHeight(),
                      CardJpegEncoding(quality), &block, &size)) {
    std::free(block);
    return false;
  }
  jpeg.Adopt(MallocBlock(block), size);
  return !jpeg.empty();
}

bool WriteCardFile(const IImage& canvas, const std::string& utf8Path, int quality,
                   std::string* why) {
  CardJpeg jpeg;
  if (!EncodeCardJpeg(canvas, quality, jpeg)) {
    Explain(why, "the picture could not be encoded as JPEG");
    return false;
  }
  return WriteCardFile(jpeg, utf8Path, why);
}

bool WriteCardFile(const CardJpeg& jpeg, const std::string& utf8Path,
                   std::string* why) {
  if (jpeg.empty()) {
    Explain(why, "the picture could not be encoded as JPEG");
    return false;
  }
  std::string reason;
  if (!WriteFileAtomically(utf8Path.c_str(), jpeg.pieces(), &reason)) {
    Explain(why, reason.c_str());
    return false;
  }
  return true;
}

}  // namespace marrowby
