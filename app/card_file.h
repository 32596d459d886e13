#pragma once
// The file half of saving a card, shared by the dialog and the command line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "imaging/image.h"
#include "imaging/jpeg_codec.h"

namespace marrowby {

// A card's JPEG stream, kept in the block the encoder grew it in: a copy
// would cost a megabyte of fresh pages.
class CardJpeg {
 public:
  const std::uint8_t* data() const { return block_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Takes a std::malloc'd block.
  void Adopt(std::uint8_t* block, std::size_t size) {
    block_.reset(block);
    size_ = block != nullptr ? size : 0;
  }
  void Reset() { Adopt(nullptr, 0); }

  friend bool operator==(const CardJpeg& a, const CardJpeg& b) {
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_) == 0);
  }

 private:
  struct FreeDeleter {
    void operator()(std::uint8_t* block) const { std::free(block); }
  };
  std::unique_ptr<std::uint8_t, FreeDeleter> block_;
  std::size_t size_ = 0;
};

// How a card is encoded: baseline at the given quality with the library's
// tables, and every pixel its own chroma (4:4:4), so that a piece of the
// card decodes to the same pixels alone as in the whole picture (the coded
// composition relies on it), and the texts' coloured edges stay sharp.
JpegEncoding CardJpegEncoding(int quality);

// The canvas as one JPEG stream (CardJpegEncoding, no restart markers).
bool EncodeCardJpeg(const IImage& canvas, int quality, CardJpeg& jpeg);

// Writes the canvas as a JPEG file. The stream goes to a new file beside the
// target, which replaces the target only once complete, so a failed write
// (disk full, no rights) leaves an existing file as it was. On failure *why,
// when given, holds a short reason ("No such file or directory").
bool WriteCardFile(const IImage& canvas, const std::string& utf8Path, int quality,
                   std::string* why = nullptr);

// The same for a card already encoded.
bool WriteCardFile(const CardJpeg& jpeg, const std::string& utf8Path,
                   std::string* why = nullptr);

}  // namespace marrowby
