#pragma once
// A bitmap is pixel memory we own: 32 bpp, bytes B,G,R,A, rows top-down and
// width * 4 bytes apart (no padding), addressed directly by its users.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/gdi/gdi_object.h"

namespace marrowby::platform::gdi {

struct BitmapObject final : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::Bitmap;
  BitmapObject() : GdiObject(kKind) {}

  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  int stride = 0;  // bytes per row
  // calloc'd: large blocks come straight from zeroed pages, so making a
  // bitmap costs no clearing pass.
  struct FreeDeleter {
    void operator()(std::uint8_t* block) const { std::free(block); }
  };
  std::unique_ptr<std::uint8_t[], FreeDeleter> pixels;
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
