#pragma once

#include <cstdint>
#include <string>

#include "imaging/decoded_picture.h"
#include "platform/base/result.h"

namespace marrowby {

// Decodes a complete PNG stream (RGB or RGBA, 8 or 16 bits per sample, interlaced
// or not) into a new block of 32-bit pixels: bytes B, G, R, A, rows top-down, no
// padding, colour premultiplied by alpha. The block comes from std::malloc and the
// caller releases it with std::free. Palette and greyscale pictures, damaged
// streams (checksums of critical chunks and of the zlib stream, missing or extra
// image data, impossible headers, including damage libpng would only warn
// about), pictures whose block would pass 1 GiB and headers claiming more image
// data than the stream's bytes could hold give false; on false nothing is stored
// and nothing stays allocated. Chunks other than IHDR, PLTE, tRNS, IDAT and IEND
// are skipped unread, however long. Untidy but whole streams are read: bytes
// after the end of the zlib stream, an end chunk with a length, a tRNS chunk
// in a picture with an alpha channel (not allowed there; skipped). Image data
// that goes on past the last row is refused where it goes on, within 2 KiB of
// the data (a deflate bomb is never inflated to its end).
bool DecodePng(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
               int* width, int* height, int* bitsPerPixel);
// The owned form: the pixels in a block the result owns, or why not in words.
platform::Result<DecodedPicture> DecodePngOwned(const std::uint8_t* data, std::uint32_t size);
// The out-pointer form over DecodePngOwned; on false `refusal`, when given,
// says why in words.
bool DecodePng(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
               int* width, int* height, int* bitsPerPixel, std::string* refusal);

}  // namespace marrowby
