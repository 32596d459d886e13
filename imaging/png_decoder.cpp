#include "imaging/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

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

constexpr int kPngSignatureBytes = 8;

struct MemoryReader {
  std::uint32_t size;
  std::uint32_t position;  // starts past the signature, which was checked already
  const std::uint8_t* data;
};

void ReadFromMemory(png_structp png, png_bytep destination, std::size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > reader->size - reader->position) {
    png_error(png, "ReadPNGCallback failed");
  }
  std::memcpy(destination, reader->data + reader->position, count);
  reader->position += static_cast<std::uint32_t>(count);
}

[[noreturn]] void FailSilently(png_structp png, png_const_charp) { png_longjmp(png, 1); }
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

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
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

}  // namespace

bool DecodePng(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
               int* width, int* height, int* bitsPerPixel) {
  if (data == nullptr || size < kPngSignatureBytes || pixels == nullptr || width == nullptr ||
      height == nullptr || bitsPerPixel == nullptr ||
      png_sig_cmp(data, 0, kPngSignatureBytes) != 0) {
    return false;
  }

  ReadStructs structs;
  structs.png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FailSilently, IgnoreWarning);
  if (structs.png == nullptr) {
    return false;
  }
  structs.info = png_create_info_struct(structs.png);
  if (structs.info == nullptr) {
    return false;
  }
  MemoryReader reader{size, kPngSignatureBytes, data};
  png_set_read_fn(structs.png, &reader, ReadFromMemory);
  png_set_sig_bytes(structs.png, kPngSignatureBytes);
  // libpng would only warn about what it calls benign errors: a failed Adler-32
  // check, image data left over when the rows are done (a lowered height, a
  // trailing zlib bomb), a chunk longer than its limit, which it then allocates
  // anyway (1 GiB from a 57-byte text chunk). Each means the stream is damaged.
  png_set_benign_errors(structs.png, 0);
  // Only the image header, data and transparency matter here. Every other chunk
  // is stepped over unread, so its length costs nothing and a quirk in its
  // contents (an odd colour profile, bad text) cannot refuse a good picture.
  png_set_keep_unknown_chunks(structs.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);

  if (!RunGuarded(structs.png, structs.info, ReadHeader, nullptr)) {
    return false;
  }
  const png_uint_32 pictureWidth = png_get_image_width(structs.png, structs.info);
  const png_uint_32 pictureHeight = png_get_image_height(structs.png, structs.info);
  const int colourType = png_get_color_type(structs.png, structs.info);
  if (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
    return false;
  }
  // 64-bit arithmetic: each side may be up to 2^31 - 1, so a 32-bit product wraps.
  const std::uint64_t blockBytes = std::uint64_t{pictureWidth} * pictureHeight * 4;
  if (blockBytes == 0 || blockBytes > kMaxPixelBlockBytes) {
    return false;
  }
  const std::uint64_t sampleBytes = std::uint64_t{pictureWidth} * pictureHeight *
                                    png_get_channels(structs.png, structs.info) *
                                    (png_get_bit_depth(structs.png, structs.info) / 8);
  if (sampleBytes > std::uint64_t{size} * kMaxDeflateRatio) {
    return false;
  }

  OutputLayout layout{};
  if (!RunGuarded(structs.png, structs.info, RequestBgra, &layout) ||
      layout.rowBytes != std::size_t{pictureWidth} * 4) {
    return false;
  }

  std::unique_ptr<std::uint8_t, FreeDeleter> block(
      static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(blockBytes))));
  std::unique_ptr<png_bytep, FreeDeleter> rows(
      static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * pictureHeight)));
  if (!block || !rows) {
    return false;
  }
  for (png_uint_32 row = 0; row < pictureHeight; ++row) {
    rows.get()[row] = block.get() + std::size_t{row} * layout.rowBytes;
  }
  if (!RunGuarded(structs.png, structs.info, ReadPixels, rows.get())) {
    return false;
  }
  if (colourType == PNG_COLOR_TYPE_RGB_ALPHA || layout.addsAlpha) {
    Premultiply(block.get(), std::size_t{pictureWidth} * pictureHeight);
  }

  *pixels = block.release();
  *width = static_cast<int>(pictureWidth);
  *height = static_cast<int>(pictureHeight);
  *bitsPerPixel = 32;
  return true;
}

}  // namespace marrowby
