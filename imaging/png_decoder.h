#pragma once

#include <cstdint>

namespace marrowby {

// Decodes a complete PNG stream (RGB or RGBA, 8 or 16 bits per sample, interlaced
// or not) into a new block of 32-bit pixels: bytes B, G, R, A, rows top-down, no
// padding, colour premultiplied by alpha. The block comes from std::malloc and the
// caller releases it with std::free. Palette and greyscale pictures, damaged
// streams (including damage libpng would only warn about), pictures whose block
// would pass 1 GiB and headers claiming more image data than the stream's bytes
// could hold give false; on false nothing is stored and nothing stays allocated.
// Chunks other than IHDR, PLTE, tRNS, IDAT and IEND are skipped unread.
bool DecodePng(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
               int* width, int* height, int* bitsPerPixel);

}  // namespace marrowby
