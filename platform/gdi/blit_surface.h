#pragma once
// pixman images over our pixel memory: a8r8g8b8 is exactly our B,G,R,A byte
// order read as little-endian words, so a blit never converts a format.
#include <pixman.h>

#include <cstdint>
#include <memory>

namespace marrowby::platform::gdi {

struct PixmanImageUnref {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageUnref>;

// Wraps width x height pixels at bits (rows stride bytes apart) without
// copying; the memory must outlive the image. Null when pixman refuses.
inline PixmanImage WrapPixels(std::uint8_t* bits, int width, int height, int stride) {
  return PixmanImage(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
                                              reinterpret_cast<std::uint32_t*>(bits), stride));
}

// StretchBlt's HALFTONE sampling (scale = source pixels per destination
// pixel on each axis): area averaging on a shrinking axis, bilinear on an
// enlarging one.
bool SetHalftoneFilter(pixman_image_t* image, double scaleX, double scaleY);

}  // namespace marrowby::platform::gdi
