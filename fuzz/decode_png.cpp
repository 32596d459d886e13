// Feeds arbitrary bytes to DecodePng: it must return, never crash, over-read or
// leak, and a success must hand back a whole block.
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "imaging/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    return 0;
  }
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  if (marrowby::DecodePng(data, static_cast<std::uint32_t>(size), &pixels, &width, &height,
                         &bitsPerPixel)) {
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
