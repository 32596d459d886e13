#pragma once
// A bitmap is pixel memory we own: 32 bpp, bytes B,G,R,A, rows top-down and
// width * 4 bytes apart (no padding), addressed directly by its users.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/gdi/gdi_object.h"

namespace marrowby::platform::gdi {

// Zeroed pixel memory. A full-size canvas touches thousands of 4 KiB pages,
// and on a virtual machine each first touch costs more than drawing it; so a
// block of a huge page or more is its own anonymous mapping (zero pages from
// the kernel, no clearing pass) offered as huge pages. A block of 64 KiB or
// more is a mapping filled in at once (MAP_POPULATE: one call instead of a
// fault per page, which a bitmap's users touch all of anyway); smaller ones
// are calloc'd.
class PixelMemory {
 public:
  PixelMemory() = default;
  explicit PixelMemory(std::size_t bytes);
  PixelMemory(PixelMemory&& other) noexcept;
  PixelMemory& operator=(PixelMemory&& other) noexcept;
  PixelMemory(const PixelMemory&) = delete;
  PixelMemory& operator=(const PixelMemory&) = delete;
  ~PixelMemory() { Release(); }

  std::uint8_t* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  void Release();

  std::uint8_t* data_ = nullptr;
  std::size_t mapped_ = 0;  // bytes mapped; 0 when calloc'd
};

struct BitmapObject final : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::Bitmap;
  BitmapObject() : GdiObject(kKind) {}

  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  int stride = 0;  // bytes per row
  PixelMemory pixels;
  HDC selectedInto = nullptr;  // the DC holding it, if any (one at a time; never set for stock)

  std::uint8_t* Bits() const { return pixels.get(); }
};

// Largest pixel block we hand out; anything bigger is a caller's mistake.
inline constexpr std::uint64_t kMaxBitmapBytes = std::uint64_t{1} << 30;

// A bitmap of width x height pixels, all bytes zero; null for a non-positive
// size, one above kMaxBitmapBytes, or when memory runs out.
std::unique_ptr<BitmapObject> MakeBitmap(int width, int height);

// The stock 1x1 bitmap every memory DC holds at first. Any number of DCs may
// hold it at once; it is never deleted.
HBITMAP StockBitmap();

}  // namespace marrowby::platform::gdi
