#include "imaging/packed_rgb.h"

#include <cstddef>
#include <limits>
#include <new>

namespace marrowby {

std::unique_ptr<std::uint8_t[]> ToPackedRgb(const std::uint8_t* bits, int width, int height,
                                            int bitsPerPixel) {
  if (bits == nullptr || width <= 0 || height <= 0) return nullptr;
  const std::size_t step = bitsPerPixel / 8 > 0 ? static_cast<std::size_t>(bitsPerPixel / 8) : 4;
  // Three bytes per pixel are read at offsets 0..2, so a step below 3 would
  // read past the last pixel.
  if (step < 3) return nullptr;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (pixels > std::numeric_limits<std::size_t>::max() / 4) return nullptr;

  std::unique_ptr<std::uint8_t[]> rgb(new (std::nothrow) std::uint8_t[pixels * 3]);
  if (!rgb) return nullptr;
  const std::uint8_t* src = bits;
  std::uint8_t* dst = rgb.get();
  for (std::size_t i = 0; i < pixels; ++i, src += step, dst += 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
  return rgb;
}

}  // namespace marrowby
