#pragma once
// The body shared by the picture decoders' fuzz targets: any bytes must give
// a return, never a crash, over-read or leak, and a success must hand back a
// whole block.
#include <cstdint>
#include <cstdlib>
#include <limits>

using PictureDecoder = bool (*)(const std::uint8_t*, std::uint32_t, std::uint8_t**, int*, int*,
                                int*);

inline int FuzzPictureDecoder(PictureDecoder decode, const std::uint8_t* data, std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    return 0;
  }
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  if (decode(data, static_cast<std::uint32_t>(size), &pixels, &width, &height, &bitsPerPixel)) {
    if (pixels == nullptr || width <= 0 || height <= 0 || bitsPerPixel != 32) {
      std::abort();
    }
    // Touch both ends so that a block shorter than width x height x 4 shows up.
    const std::size_t last = static_cast<std::size_t>(width) * height * 4 - 1;
    volatile std::uint8_t sink = pixels[0] ^ pixels[last];
    (void)sink;
    std::free(pixels);
  }
  return 0;
}
