#pragma once
// A bitmap is pixel memory we own: 32 bpp, bytes B,G,R,A, rows top-down and
// width * 4 bytes apart (no padding), addressed directly by its users.
#include <cstdint>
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
  std::unique_ptr<std::uint8_t[]> pixels;
  HDC selectedInto = nullptr;  // the DC holding it, if any (one at a time)

  std::uint8_t* Bits() const { return pixels.get(); }
};

}  // namespace marrowby::platform::gdi
