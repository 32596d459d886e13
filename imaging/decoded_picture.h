#pragma once
// A picture a codec decoded into a block of its own: 32-bit pixels (bytes
// B, G, R, A), rows top-down, no padding.
#include "platform/base/malloc_block.h"

namespace marrowby {

struct DecodedPicture {
  platform::MallocBlock pixels;  // width x height x 4 bytes
  int width = 0;
  int height = 0;
};

}  // namespace marrowby
