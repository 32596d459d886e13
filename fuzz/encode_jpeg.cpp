// EncodeJpeg and EncodeJpegBgrx on any size from 1 x 1 to 1 x 65500 or 65500 x 1
// (widths not a multiple of 8 or 16 included) at any quality from 0 to 101:
// each must succeed, and its stream must decode to a picture of the same size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/jpeg_codec.h"

namespace {

constexpr int kLargestSide = 65500;           // the largest JPEG allows
constexpr std::size_t kMostPixels = 1 << 16;  // keeps each run short

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint32_t Next(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      value = value << 8 | (size > 0 ? *data : 0);
      if (size > 0) {
        ++data;
        --size;
      }
    }
    return value;
  }
};

void CheckRoundTrip(std::uint8_t* block, unsigned long blockSize, int width, int height) {
  std::uint8_t* pixels = nullptr;
  int decodedWidth = 0;
  int decodedHeight = 0;
  int bitsPerPixel = 0;
  if (block == nullptr || blockSize == 0 ||
      !marrowby::DecodeJpeg(block, static_cast<std::uint32_t>(blockSize), &pixels, &decodedWidth,
                            &decodedHeight, &bitsPerPixel) ||
      decodedWidth != width || decodedHeight != height) {
    std::abort();
  }
  std::free(pixels);
  std::free(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader reader{data, size};
  const int width = 1 + static_cast<int>(reader.Next(2) % kLargestSide);
  int height = 1 + static_cast<int>(reader.Next(2) % kLargestSide);
  if (std::size_t(width) * height > kMostPixels) {
    height = static_cast<int>(kMostPixels / width);
  }
  const int quality = static_cast<int>(reader.Next(1) % 102);
  const bool bgrx = reader.Next(1) % 2 == 1;

  // The rest of the input, repeated, gives the samples.
  const int channels = bgrx ? 4 : 3;
  std::vector<std::uint8_t> samples(std::size_t(width) * height * channels);
  for (std::size_t i = 0; i < samples.size() && reader.size > 0; ++i) {
    samples[i] = reader.data[i % reader.size];
  }

  std::uint8_t* block = nullptr;
  unsigned long blockSize = 0;
  marrowby::platform::MallocBlock stream;
  bool encoded = false;
  if (bgrx) {
    encoded = marrowby::EncodeJpegBgrx(samples.data(), width, height,
                                       marrowby::JpegEncoding{quality}, stream);
    blockSize = static_cast<unsigned long>(stream.size());
    block = stream.release();
  } else {
    encoded = marrowby::EncodeJpeg(samples.data(), width, height, &block, &blockSize, quality);
  }
  if (!encoded) {
    std::abort();
  }
  CheckRoundTrip(block, blockSize, width, height);
  return 0;
}
