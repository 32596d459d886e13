#include "imaging/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/malloc_block.h"
#include "platform/base/pixel_rounding.h"

// libpng reports fatal errors by longjmp. The only setjmp is in RunGuarded(); each
// step it runs is a plain function over raw pointers, so no C++ object lives in
// the frames a longjmp skips. The owners (library structures, pixel block, row
// array) live in DecodePng and release everything on every return.

namespace marrowby {
namespace {

// A picture whose block would pass this is refused before anything is allocated.
constexpr std::uint64_t kMaxPixelBlockBytes = std::uint64_t{1} << 30;

// Deflate codes at most 258 bytes in 2 bits, so no stream can hold more than
// 1032 bytes of image data per byte of file. A header claiming more is refused
// before its block is asked for.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// The chunks that are read into memory: IHDR (13 bytes), PLTE (at most 256
// entries of 3) and tRNS (at most 256). libpng checks each against its own
// size; this bound refuses a wild length before anything is read past it.
// Every other chunk is skipped, so it may be as long as PNG allows.
constexpr std::uint32_t kLargestReadChunk = 3 * 256;

constexpr int kPngSignatureBytes = 8;

// What libpng may read of the image data once the last row is out: the rest
// of the zlib stream's end (an end code, the Adler-32), which arrives in at
// most two reads of the read size below. A stream that goes on past that
// holds more than its rows (a lowered height, a deflate bomb) and is refused
// there, instead of being inflated to its end as libpng would.
constexpr std::uint32_t kImageDataReadBytes = 1024;
constexpr std::uint32_t kImageDataPastTheRows = 2 * kImageDataReadBytes;

struct MemoryReader {
  std::uint32_t size;
  std::uint32_t position;  // starts past the signature, which was checked already
  const std::uint8_t* data;
  // Set once the header is read: where the last row ends.
  png_uint_32 height = 0;
  bool interlaced = false;
  bool headerRead = false;
  std::uint32_t readPastTheRows = 0;  // image data bytes read after the last row
  bool streamEnded = false;           // the zlib stream ended; what follows is skipped
};

bool RowsAreDone(png_structp png, const MemoryReader& reader) {
  if (!reader.headerRead) return false;
  // libpng's own counters: the pass is 7 once an interlaced picture's last
  // pass is done, the row the height once a plain one's last row is.
  return reader.interlaced ? png_get_current_pass_number(png) >= 7
                           : png_get_current_row_number(png) >= reader.height;
}

constexpr png_uint_32 ChunkName(const char (&name)[5]) {
  return png_uint_32{static_cast<unsigned char>(name[0])} << 24 |
         png_uint_32{static_cast<unsigned char>(name[1])} << 16 |
         png_uint_32{static_cast<unsigned char>(name[2])} << 8 |
         png_uint_32{static_cast<unsigned char>(name[3])};
}

bool IsReadChunk(const png_byte* type) {
  return std::memcmp(type, "IHDR", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0 ||
         std::memcmp(type, "tRNS", 4) == 0;
}

void ReadFromMemory(png_structp png, png_bytep destination, std::size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > reader->size - reader->position) {
    png_error(png, "the stream ends inside a chunk");
  }
  if ((png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_DATA &&
      png_get_io_chunk_type(png) == ChunkName("IDAT") && !reader->streamEnded &&
      RowsAreDone(png, *reader)) {
    reader->readPastTheRows += static_cast<std::uint32_t>(
        std::min<std::size_t>(count, kImageDataPastTheRows + 1));
    if (reader->readPastTheRows > kImageDataPastTheRows) {
      png_error(png, "the image data goes on past the last row");
    }
  }
  std::memcpy(destination, reader->data + reader->position, count);
  reader->position += static_cast<std::uint32_t>(count);
  // A chunk header: 4 bytes of length, 4 of type.
  if ((png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_HDR && count == 8 &&
      IsReadChunk(destination + 4) && png_get_uint_32(destination) > kLargestReadChunk) {
    png_error(png, "a header, palette or transparency chunk longer than its format allows");
  }
}

// The reason for a refusal, for the caller who asks.
struct Messages {
  char refusal[160];
};

[[noreturn]] void FailSilently(png_structp png, png_const_charp message) {
  auto* messages = static_cast<Messages*>(png_get_error_ptr(png));
  std::snprintf(messages->refusal, sizeof messages->refusal, "%s", message);
  png_longjmp(png, 1);
}

// libpng calls damage it meets while reading the picture "benign" and would
// only warn: a failing Adler-32, image data left over once the rows are done
// (a lowered height, a zlib stream that goes on: a bomb), a stray or broken
// chunk. Each is an error here, except what is only untidy: bytes after the
// end of the zlib stream (never inflated, only skipped), an end chunk with a
// length, and a broken checksum of an ancillary chunk, which is then dropped
// as it always was.

bool IsOnlyUntidy(png_structp png, png_const_charp message) {
  const png_uint_32 chunk = png_get_io_chunk_type(png);
  const auto endsWith = [message](const char* tail) {
    const std::size_t length = std::strlen(message);
    const std::size_t tailLength = std::strlen(tail);
    return length >= tailLength && std::strcmp(message + length - tailLength, tail) == 0;
  };
  if (chunk == ChunkName("IDAT")) {
    return endsWith("Extra compressed data");
  }
  if (chunk == ChunkName("IEND")) {
    return endsWith("invalid");
  }
  const bool ancillary = ((chunk >> 24) & 0x20) != 0;
  return ancillary && endsWith("CRC error");
}

void FailUnlessUntidy(png_structp png, png_const_charp message) {
  if (!IsOnlyUntidy(png, message)) {
    png_error(png, message);
  }
  // Bytes after the end of the zlib stream are skipped, never inflated.
  if (png_get_io_chunk_type(png) == ChunkName("IDAT")) {
    static_cast<MemoryReader*>(png_get_io_ptr(png))->streamEnded = true;
  }
}

void IgnoreWarning(png_structp, png_const_charp) {}

using GuardedStep = void (*)(png_structp, png_infop, void*);

// The one place that catches libpng's error exit.
bool RunGuarded(png_structp png, png_infop info, GuardedStep step, void* context) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  step(png, info, context);
  return true;
}

void ReadHeader(png_structp png, png_infop info, void*) { png_read_info(png, info); }

struct OutputLayout {
  bool addsAlpha;  // a transparency chunk becomes an alpha channel
  std::size_t rowBytes;
};

// Asks for B,G,R,A rows of 8-bit samples from either accepted colour type.
void RequestBgra(png_structp png, png_infop info, void* context) {
  auto* layout = static_cast<OutputLayout*>(context);
  png_set_bgr(png);
  if (png_get_bit_depth(png, info) == 16) {
    png_set_strip_16(png);
  }
  layout->addsAlpha = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (layout->addsAlpha) {
    png_set_tRNS_to_alpha(png);
  } else if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->rowBytes = png_get_rowbytes(png, info);
}

void ReadPixels(png_structp png, png_infop, void* context) {
  // From here on what libpng calls benign comes as a warning, to be told
  // apart from what is only untidy.
  png_set_benign_errors(png, 1);
  png_set_error_fn(png, png_get_error_ptr(png), FailSilently, FailUnlessUntidy);
  png_read_image(png, static_cast<png_bytepp>(context));
  png_read_end(png, nullptr);
}

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ReadStructs() = default;
  ReadStructs(const ReadStructs&) = delete;
  ReadStructs& operator=(const ReadStructs&) = delete;
  ~ReadStructs() {
    if (png != nullptr) {
      png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
  }
};

// Rounded down: alpha 0 clears the colour, 255 keeps it.
void Premultiply(std::uint8_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, pixels += 4) {
    const unsigned alpha = pixels[3];
    if (alpha == 255) {
      continue;
    }
    pixels[0] = platform::PremultiplyFloor(pixels[0], alpha);
    pixels[1] = platform::PremultiplyFloor(pixels[1], alpha);
    pixels[2] = platform::PremultiplyFloor(pixels[2], alpha);
  }
}

platform::Failure Refuse(std::string why) { return platform::Failure{std::move(why)}; }

}  // namespace

bool DecodePng(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
               int* width, int* height, int* bitsPerPixel) {
  return DecodePng(data, size, pixels, width, height, bitsPerPixel, nullptr);
}

platform::Result<DecodedPicture> DecodePngOwned(const std::uint8_t* data, std::uint32_t size) {
  if (data == nullptr || size < kPngSignatureBytes ||
      png_sig_cmp(data, 0, kPngSignatureBytes) != 0) {
    return Refuse("no PNG signature");
  }

  Messages messages{};
  ReadStructs structs;
  structs.png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, FailSilently, IgnoreWarning);
  if (structs.png == nullptr) {
    return Refuse("no memory for the decoder");
  }
  structs.info = png_create_info_struct(structs.png);
  if (structs.info == nullptr) {
    return Refuse("no memory for the decoder");
  }
  MemoryReader reader{size, kPngSignatureBytes, data};
  png_set_read_fn(structs.png, &reader, ReadFromMemory);
  png_set_sig_bytes(structs.png, kPngSignatureBytes);
  // Until the picture is read, all that libpng calls benign errors is an
  // error: a stray or broken tRNS or PLTE, image data after other chunks.
  png_set_benign_errors(structs.png, 0);
  // Only the image header, data and transparency matter here. Every other chunk
  // is stepped over unread, so its length costs nothing and a quirk in its
  // contents (an odd colour profile, bad text) cannot refuse a good picture.
  png_set_keep_unknown_chunks(structs.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // libpng checks every chunk's length against this limit as it meets the
  // chunk, even one it is about to skip, and so refused a 9 MB XMP packet that
  // it would never have read. Skipped chunks need no limit; the ones that are
  // read have their own (kLargestReadChunk).
  png_set_chunk_malloc_max(structs.png, 0);
  // Image data in small reads, so that little of it is taken in at once
  // past the last row (kImageDataPastTheRows).
  png_set_compression_buffer_size(structs.png, kImageDataReadBytes);
  // A transparency chunk in a picture with an alpha channel is not allowed;
  // libpng calls it a benign error and the picture is whole: it is skipped
  // unread, as the reference decoders ignore it. The colour type is the
  // header's byte 17 (25 of the file).
  constexpr std::size_t kColourTypeOffset = 25;
  if (size > kColourTypeOffset && std::memcmp(data + 12, "IHDR", 4) == 0 &&
      (data[kColourTypeOffset] & PNG_COLOR_MASK_ALPHA) != 0) {
    static const png_byte kTransparency[] = {'t', 'R', 'N', 'S', 0};
    png_set_keep_unknown_chunks(structs.png, PNG_HANDLE_CHUNK_NEVER, kTransparency, 1);
  }

  if (!RunGuarded(structs.png, structs.info, ReadHeader, nullptr)) {
    return Refuse(std::string("damaged header: ") + messages.refusal);
  }
  const png_uint_32 pictureWidth = png_get_image_width(structs.png, structs.info);
  const png_uint_32 pictureHeight = png_get_image_height(structs.png, structs.info);
  reader.height = pictureHeight;
  reader.interlaced = png_get_interlace_type(structs.png, structs.info) != PNG_INTERLACE_NONE;
  reader.headerRead = true;
  const int colourType = png_get_color_type(structs.png, structs.info);
  if (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
    return Refuse("colour type " + std::to_string(colourType) +
                  " (palette or grey): only RGB and RGBA are read");
  }
  const std::string sizeText =
      std::to_string(pictureWidth) + "x" + std::to_string(pictureHeight);
  // 64-bit arithmetic: each side may be up to 2^31 - 1, so a 32-bit product wraps.
  const std::uint64_t blockBytes = std::uint64_t{pictureWidth} * pictureHeight * 4;
  if (blockBytes == 0 || blockBytes > kMaxPixelBlockBytes) {
    return Refuse(sizeText + ": more pixels than a block may hold (1 GiB)");
  }
  const std::uint64_t sampleBytes = std::uint64_t{pictureWidth} * pictureHeight *
                                    png_get_channels(structs.png, structs.info) *
                                    (png_get_bit_depth(structs.png, structs.info) / 8);
  if (sampleBytes > std::uint64_t{size} * kMaxDeflateRatio) {
    return Refuse(sizeText + ": " + std::to_string(sampleBytes) +
                  " bytes of samples, more than deflate can code in " + std::to_string(size) +
                  " bytes (1032 a byte)");
  }

  OutputLayout layout{};
  if (!RunGuarded(structs.png, structs.info, RequestBgra, &layout)) {
    return Refuse(std::string("refused by the decoder: ") + messages.refusal);
  }
  if (layout.rowBytes != std::size_t{pictureWidth} * 4) {
    return Refuse("unexpected output layout");
  }

  platform::MallocBlock block = platform::MallocBlock::Allocate(static_cast<std::size_t>(blockBytes));
  // The row pointers live in a block of their own, so that nothing but C
  // memory is alive across the library's calls.
  platform::MallocBlock rowBlock = platform::MallocBlock::Allocate(sizeof(png_bytep) * pictureHeight);
  auto* const rows = reinterpret_cast<png_bytep*>(rowBlock.get());
  if (!block || !rows) {
    return Refuse("no memory for the " + sizeText + " picture");
  }
  for (png_uint_32 row = 0; row < pictureHeight; ++row) {
    rows[row] = block.get() + std::size_t{row} * layout.rowBytes;
  }
  if (!RunGuarded(structs.png, structs.info, ReadPixels, rows)) {
    return Refuse(std::string("damaged image data: ") + messages.refusal);
  }
  if (colourType == PNG_COLOR_TYPE_RGB_ALPHA || layout.addsAlpha) {
    Premultiply(block.get(), std::size_t{pictureWidth} * pictureHeight);
  }

  DecodedPicture picture;
  picture.pixels = std::move(block);
  picture.width = static_cast<int>(pictureWidth);
  picture.height = static_cast<int>(pictureHeight);
  return picture;
}

bool DecodePng(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
               int* width, int* height, int* bitsPerPixel, std::string* refusal) {
  if (pixels == nullptr || width == nullptr || height == nullptr || bitsPerPixel == nullptr) {
    if (refusal != nullptr) *refusal = "no place for the picture";
    return false;
  }
  platform::Result<DecodedPicture> decoded = DecodePngOwned(data, size);
  if (!decoded) {
    if (refusal != nullptr) *refusal = decoded.reason();
    return false;
  }
  DecodedPicture& picture = decoded.value();
  *pixels = picture.pixels.release();
  *width = picture.width;
  *height = picture.height;
  *bitsPerPixel = 32;
  return true;
}

}  // namespace marrowby
