#pragma once
// The file half of saving a card, shared by the dialog and the command line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "imaging/image.h"
#include "imaging/jpeg_codec.h"
#include "platform/base/write_all.h"

namespace marrowby {

// A block from std::malloc (libjpeg's memory destination grows its stream
// in one), freed with std::free.
struct FreeBlock {
  void operator()(std::uint8_t* block) const { std::free(block); }
};
using MallocBlock = std::unique_ptr<std::uint8_t, FreeBlock>;

// A card's JPEG stream as the ordered byte spans it is made of, never joined
// into one block: a copy would cost a megabyte and a half of fresh pages.
// The spans lie in blocks the card owns (an encoder's stream, re-made
// pieces, headers) or in memory that outlives it (a template in a loaded
// module, constant markers): a card made from a module's template must not
// outlive the module.
class CardJpeg {
 public:
  CardJpeg() = default;
  // A card moved from is empty.
  CardJpeg(CardJpeg&& other) noexcept { *this = std::move(other); }
  CardJpeg& operator=(CardJpeg&& other) noexcept {
    if (this != &other) {
      blocks_ = std::exchange(other.blocks_, {});
      pieces_ = std::exchange(other.pieces_, {});
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  CardJpeg(const CardJpeg&) = delete;
  CardJpeg& operator=(const CardJpeg&) = delete;

  std::span<const platform::FilePiece> pieces() const { return pieces_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The whole stream in one block, for those who must have it so (a
  // decoder); writing never needs it.
  std::vector<std::uint8_t> Joined() const;

  // The block alone becomes the stream (null: empty).
  void Adopt(MallocBlock block, std::size_t size);
  // Keeps the block for spans that lie in it.
  void Own(MallocBlock block);
  // Bytes that follow the stream so far; a span that starts where the last
  // one ends extends it.
  void Append(const void* data, std::size_t size);
  void Reset();

  friend bool operator==(const CardJpeg& a, const CardJpeg& b);

 private:
  std::vector<MallocBlock> blocks_;
  std::vector<platform::FilePiece> pieces_;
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

// The same for a card already encoded: its spans in one gathered write.
bool WriteCardFile(const CardJpeg& jpeg, const std::string& utf8Path,
                   std::string* why = nullptr);

}  // namespace marrowby
