#pragma once
// A JPEG decoded smaller than it is coded, for previews: libjpeg-turbo scales
// in the inverse DCT (n/8 of the size, n = 1..16), so a quarter-size picture
// costs the entropy decoding and a 2x2 transform per block instead of the
// full transform and four times the pixels. The stream may come as the spans
// it is stored in (a card is never joined into one block).
#include <cstdint>
#include <span>

#include "imaging/jpeg_codec.h"
#include "platform/base/write_all.h"

namespace marrowby {

// The DCT scale n (output n/8 of the coded size, rounded up as the library
// rounds) with the smallest result at least minWidth wide; 8 when minWidth is
// the coded width, 16 at most (then the result may stay narrower).
int JpegScaleForWidth(int codedWidth, int minWidth);

// Decodes the stream at JpegScaleForWidth(its width, minWidth) into memory the
// destination gives for the scaled size (B, G, R, 255; rows top-down, no
// padding). Colour and greyscale streams; corrupt data, a missing end and
// pictures over 1 GiB of pixels give false (as DecodeJpeg's limits).
bool DecodeJpegScaled(std::span<const platform::FilePiece> stream, int minWidth,
                      const JpegDestination& destination);

}  // namespace marrowby
