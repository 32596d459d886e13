#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/decoded_picture.h"
#include "platform/base/malloc_block.h"
#include "platform/base/result.h"

namespace marrowby {

// What decoding one stream may cost in memory, counted from its header before
// anything is allocated: the output picture (width x height x 4 bytes) plus,
// for a stream of several scans (progressive, or components in scans of their
// own), the library's buffer of every coefficient (128 bytes per 8 x 8 block).
struct JpegDecodeLimits {
  std::uint64_t memoryBudget = 0;  // bytes; 0: JpegDefaultMemoryBudget(stream size)
};

// 120 MiB for a stream of up to 80 KiB, which keeps any input under 64 KiB
// within 1 s and 128 MiB; a longer stream may claim 1.5 KiB a byte, up to
// 1.5 GiB, so that no picture the byte bound of earlier versions let through
// is refused.
std::uint64_t JpegDefaultMemoryBudget(std::uint32_t streamBytes);

// Decodes a complete JPEG stream (colour or greyscale; baseline, extended or
// progressive; Huffman or arithmetic coding) into a new block of 32-bit pixels:
// bytes B, G, R, 255, rows top-down, no padding. The block comes from
// std::malloc; the caller releases it with std::free. A stream cut short still
// gives a whole picture (the missing rows are filled by the decoder) as long as
// what is left could code one. Refused (false): a header whose picture does not
// fit the memory budget or whose bytes could not code it (see
// imaging/jpeg_stream_bounds.h), more than 100 scans, CMYK/YCCK streams,
// damaged headers, pictures whose block would pass 1 GiB. On false nothing is
// stored and nothing stays allocated.
bool DecodeJpeg(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
                int* width, int* height, int* bitsPerPixel);
// The owned form: the pixels in a block the result owns, or why not in words.
platform::Result<DecodedPicture> DecodeJpegOwned(const std::uint8_t* data, std::uint32_t size,
                                              const JpegDecodeLimits& limits = {});
// The out-pointer form with the caller's limits, over DecodeJpegOwned; on false
// `refusal`, when given, says why in words.
bool DecodeJpeg(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
                int* width, int* height, int* bitsPerPixel, const JpegDecodeLimits& limits,
                std::string* refusal);

// The same decoding into memory the caller provides once the size is known:
// destination(width, height) returns width x height x 4 bytes (rows top-down,
// no padding) or null to refuse. On false the destination's bytes may have
// been partly written; releasing them stays with the caller. The failure says
// why in words.
using JpegDestination = std::function<std::uint8_t*(int width, int height)>;
platform::Result<> DecodeJpegInto(const std::uint8_t* data, std::uint32_t size,
                                  const JpegDestination& destination,
                                  const JpegDecodeLimits& limits = {});

// Encodes packed rows of R, G, B bytes (width x 3 per row, top-down) as a baseline
// JFIF stream at the given quality (1..100; the library clamps). On success *block
// receives a std::malloc'd stream of *blockSize bytes that the caller releases with
// std::free; on false both outputs are left as they were.
bool EncodeJpeg(const std::uint8_t* rgb, int width, int height, std::uint8_t** block,
                unsigned long* blockSize, int quality);

// How EncodeJpegBgrx writes. The defaults are EncodeJpeg's: the library's
// settings at the given quality, which halve the chroma both ways (4:2:0)
// and put no restart markers.
enum class JpegChroma { Halved, Full };  // Full: 4:4:4, every pixel its own chroma
struct JpegEncoding {
  int quality = 75;
  JpegChroma chroma = JpegChroma::Halved;
  int restartInterval = 0;  // MCUs between restart markers, 0..65535; 0 none
};

// Encodes 32-bit rows (bytes B, G, R, X; width x 4 per row; the fourth byte
// ignored), as the image object holds them: no packed copy needed. With
// JpegEncoding{quality} the stream is the one EncodeJpeg writes for the same
// pixels. On false `stream` is left as it was.
bool EncodeJpegBgrx(const std::uint8_t* bgrx, int width, int height, const JpegEncoding& encoding,
                    platform::MallocBlock& stream);

// Decodes a stream that must be exactly width x height into the caller's
// rows (B, G, R, 255; width x 4 per row), strictly: corrupt or missing coded
// data, which DecodeJpeg lets the library paper over, gives false. Chroma
// that the stream halves is repeated over each pixel pair rather than
// interpolated from the neighbours, so a piece of a picture decoded alone
// gets the same pixels as everywhere else, and encoding them again with the
// same sampling keeps the chroma samples as they were.
bool DecodeJpegPiece(const std::uint8_t* data, std::uint32_t size, int width, int height,
                     std::uint8_t* bgrx);

}  // namespace marrowby
