// The codecs against the bare libraries doing the same job on the same bytes in
// the same run: our functions should cost no more than the library's own loop
// (target: within 1.15x for JPEG decode and encode).
//
//   cmake --preset bench && cmake --build --preset bench --target codec_bench
//   build/bench/bench/codec_bench

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "imaging/jpeg_codec.h"
#include "imaging/png_decoder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using Bytes = std::vector<std::uint8_t>;

// Smooth shading with a little grain, so that JPEG works as hard as on a photo.
Bytes PhotoLike(int channels) {
  // The buffer is row-major with channels interleaved, so pixel (x, y) starts at (y * kWidth + x)
  // * channels; at 1920 x 1080 with 3 channels that is 6,220,800 bytes.
  Bytes out(std::size_t(kWidth) * kHeight * channels);
  // A fixed seed gives the same grain on every run, so both sides of each comparison see identical
  // input from run to run.
  std::uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      // The top four bits of the state give 0..15, and subtracting 8 gives a grain of -8..7.
      const int grain = int(noise >> 28) - 8;
      std::uint8_t* p = &out[(std::size_t(y) * kWidth + x) * channels];
      // Each channel has its own ramp, so neighbouring pixels differ smoothly; channel 0 runs from
      // 0 at x = 0 to 1919 * 255 / 1920 = 254 at the right edge. Only the first `channels` entries
      // are used, so RGB ignores the fourth ramp.
      const int base[4] = {x * 255 / kWidth, y * 255 / kHeight, ((x + y) / 7) % 256,
                           255 - (x / 8 + y / 8) % 256};
      for (int c = 0; c < channels; ++c) {
        p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + grain, 0, 255));
      }
    }
  }
  return out;
}

const Bytes& Rgb() {
  // A function-local static builds the picture once, on first use, and every benchmark shares it,
  // so generating it never falls inside a timed loop.
  static const Bytes rgb = PhotoLike(3);
  return rgb;
}

const Bytes& JpegStream() {
  // Both JPEG decoders read this stream, made by our own encoder at quality 100. Without it no
  // JPEG decode benchmark could run, so a failure aborts the whole program.
  static const Bytes stream = [] {
    std::uint8_t* block = nullptr;
    unsigned long size = 0;
    if (!marrowby::EncodeJpeg(Rgb().data(), kWidth, kHeight, &block, &size, 100)) {
      std::abort();
    }
    Bytes out(block, block + size);
    std::free(block);
    return out;
  }();
  return stream;
}

// The libpng write callback: png_get_io_ptr returns the Bytes that png_set_write_fn registered,
// and each chunk of output is appended to it.
void AppendToBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

const Bytes& PngStream() {
  static const Bytes stream = [] {
    // The PNG is RGBA, unlike the RGB JPEG input, so both PNG decoders work on four channels.
    const Bytes rgba = PhotoLike(4);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No flush callback is passed, so everything accumulates in `out` until the struct is
    // destroyed.
    png_set_write_fn(png, &out, AppendToBytes, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) {
      png_write_row(png, &rgba[std::size_t(y) * kWidth * 4]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
  }();
  return stream;
}

void CountPixels(benchmark::State& state) {
  // kIsIterationInvariantRate multiplies the value by the iteration count and divides by elapsed
  // time; 1920 * 1080 = 2.0736 megapixels per iteration, so 100 iterations a second report 207
  // MP/s.
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecodeJpeg(benchmark::State& state) {
  const Bytes& stream = JpegStream();
  for (auto _ : state) {
    std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, bits = 0;
    if (!marrowby::DecodeJpeg(stream.data(), static_cast<std::uint32_t>(stream.size()), &pixels,
                              &width, &height, &bits)) {
      state.SkipWithError("decode failed");
      // After SkipWithError the loop must be left at once; the width, height and bit depth are
      // written but never checked.
      break;
    }
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
  CountPixels(state);
}

// The library's plain loop: its default RGB rows into one block.
void BM_DecodeJpegBareLibrary(benchmark::State& state) {
  const Bytes& stream = JpegStream();
  for (auto _ : state) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, stream.data(), stream.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // One row is 1920 * 3 = 5760 bytes; output_scanline counts the rows read so far, so it indexes
    // the next row in the block.
    const std::size_t rowBytes = std::size_t(cinfo.output_width) * cinfo.output_components;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(rowBytes * cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels + cinfo.output_scanline * rowBytes;
      // One row per call keeps the loop plain, and jpeg_read_scanlines advances output_scanline,
      // which ends the while loop.
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
  CountPixels(state);
}

void BM_EncodeJpeg(benchmark::State& state) {
  const Bytes& rgb = Rgb();
  for (auto _ : state) {
    std::uint8_t* block = nullptr;
    unsigned long size = 0;
    if (!marrowby::EncodeJpeg(rgb.data(), kWidth, kHeight, &block, &size, 100)) {
      state.SkipWithError("encode failed");
      break;
    }
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
  CountPixels(state);
}

void BM_EncodeJpegBareLibrary(benchmark::State& state) {
  const Bytes& rgb = Rgb();
  for (auto _ : state) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* block = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &block, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    // The colour space must be set before jpeg_set_defaults, because the defaults it picks depend
    // on in_color_space.
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality 100 with baseline forced matches the quality EncodeJpeg is given above, so both
    // encoders do the same work.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      // JSAMPROW is non-const, but libjpeg only reads input rows, so casting away const from the
      // shared picture leaves it unchanged.
      JSAMPROW row = const_cast<JSAMPROW>(&rgb[std::size_t(cinfo.next_scanline) * kWidth * 3]);
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    benchmark::DoNotOptimize(block);
    // jpeg_mem_dest allocates the output with malloc, so it is released with std::free.
    std::free(block);
  }
  CountPixels(state);
}

void BM_DecodePng(benchmark::State& state) {
  const Bytes& stream = PngStream();
  for (auto _ : state) {
    std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, bits = 0;
    if (!marrowby::DecodePng(stream.data(), static_cast<std::uint32_t>(stream.size()), &pixels,
                             &width, &height, &bits)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
  CountPixels(state);
}

// Tracks how far the bare PNG reader has got through the shared stream; a new one starting at 0 is
// made for each iteration.
struct PngReader {
  const Bytes* stream;
  std::size_t position;
};

// The libpng read callback copies the next count bytes and moves the position past them.
void ReadPng(png_structp png, png_bytep out, std::size_t count) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  std::copy_n(reader->stream->data() + reader->position, count, out);
  reader->position += count;
}

// The library's plain loop: straight R, G, B, A rows into one block, no transforms.
void BM_DecodePngBareLibrary(benchmark::State& state) {
  const Bytes& stream = PngStream();
  for (auto _ : state) {
    PngReader reader{&stream, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, ReadPng);
    png_read_info(png, info);
    // For 8-bit RGBA, a row is 1920 * 4 = 7680 bytes; `rows` points each row into one contiguous
    // block, as the library's whole-image read expects.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(rowBytes * height));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
      rows[y] = pixels + y * rowBytes;
    }
    png_read_image(png, rows.data());
    // Passing no info struct makes libpng skip keeping the chunks that follow the image data.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
  CountPixels(state);
}

}  // namespace

// Each of our functions is registered just before its bare-library counterpart, so the two appear
// next to each other in the report.
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegBareLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJpegBareLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngBareLibrary)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
