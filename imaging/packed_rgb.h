#pragma once
// The JPEG encoder's input: rows of R,G,B bytes, no padding, alpha dropped.
#include <cstdint>
#include <memory>

namespace marrowby {

// width x height x 3 bytes taken from bytes 2, 1, 0 of each source pixel, the
// source stepping bitsPerPixel / 8 bytes per pixel (4 when that is 0), rows
// contiguous. Colour bytes are taken as stored (premultiplied values of
// translucent pixels stay premultiplied). Null for no pixels, a size that is
// not positive or too big, or when memory runs out.
std::unique_ptr<std::uint8_t[]> ToPackedRgb(const std::uint8_t* bits, int width, int height,
                                            int bitsPerPixel);

}  // namespace marrowby
