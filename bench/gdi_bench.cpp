// Blits of a full card-sized surface, with a plain memcpy of the same bytes
// as the peer to compare against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_object.h"

namespace {

using namespace marrowby::platform;

// Every full-size surface is 1920 x 1080 pixels of 4 bytes, so each full blit moves 8,294,400
// bytes, the same count the memcpy peer copies.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Owns a 32-bit DIB section selected into its own memory DC; the blits below only use dc(), and
// the destructor undoes the constructor's steps in reverse order.
class Surface {
 public:
  Surface(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so the linear fill below writes row 0 first.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* words = static_cast<std::uint32_t*>(bits);
    // Each pixel gets opaque alpha over scrambled colour. The shift right by 8 clears the
    // product's top byte, so it cannot disturb the alpha; for i = 1, 2654435761 >> 8 is 0x9E3779,
    // giving 0xFF9E3779.
    for (int i = 0; i < width * height; ++i) words[i] = 0xFF000000u | (std::uint32_t(i) * 2654435761u >> 8);
    dc_ = CreateCompatibleDC(nullptr);
    // SelectObject returns the DC's previous bitmap; the destructor puts it back before deleting
    // the DC and then this bitmap.
    previous_ = SelectObject(dc_, bitmap_);
  }
  ~Surface() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }

 private:
  HBITMAP bitmap_;
  HDC dc_;
  HGDIOBJ previous_;
};

void BM_Memcpy1080p(benchmark::State& state) {
  std::vector<std::uint8_t> from(std::size_t(kWidth) * kHeight * 4, 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  // Counting the same bytes as BM_BitBlt1080p lets the two throughputs be read side by side.
  state.SetBytesProcessed(state.iterations() * std::int64_t(from.size()));
}
BENCHMARK(BM_Memcpy1080p);

void BM_BitBlt1080p(benchmark::State& state) {
  Surface source(kWidth, kHeight), target(kWidth, kHeight);
  for (auto _ : state) BitBlt(target.dc(), 0, 0, kWidth, kHeight, source.dc(), 0, 0, SRCCOPY);
  state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(BM_BitBlt1080p);

void BM_HalftoneShrinkToHalf(benchmark::State& state) {
  Surface source(kWidth, kHeight), target(kWidth / 2, kHeight / 2);
  // The stretch mode belongs to the target DC, so it is set once before timing starts.
  SetStretchBltMode(target.dc(), HALFTONE);
  for (auto _ : state) {
    StretchBlt(target.dc(), 0, 0, kWidth / 2, kHeight / 2, source.dc(), 0, 0, kWidth, kHeight, SRCCOPY);
  }
}
// The stretch benchmarks report only time, in milliseconds, with no byte count.
BENCHMARK(BM_HalftoneShrinkToHalf)->Unit(benchmark::kMillisecond);

// A ratio other than 2 goes through pixman's separable convolution.
void BM_HalftoneShrinkToTwoThirds(benchmark::State& state) {
  // Both dimensions divide exactly, giving a 1280 x 720 target.
  Surface source(kWidth, kHeight), target(kWidth * 2 / 3, kHeight * 2 / 3);
  SetStretchBltMode(target.dc(), HALFTONE);
  for (auto _ : state) {
    StretchBlt(target.dc(), 0, 0, kWidth * 2 / 3, kHeight * 2 / 3, source.dc(), 0, 0, kWidth, kHeight,
               SRCCOPY);
  }
}
BENCHMARK(BM_HalftoneShrinkToTwoThirds)->Unit(benchmark::kMillisecond);

void BM_HalftoneEnlargeFromHalf(benchmark::State& state) {
  Surface source(kWidth / 2, kHeight / 2), target(kWidth, kHeight);
  SetStretchBltMode(target.dc(), HALFTONE);
  for (auto _ : state) {
    StretchBlt(target.dc(), 0, 0, kWidth, kHeight, source.dc(), 0, 0, kWidth / 2, kHeight / 2, SRCCOPY);
  }
}
BENCHMARK(BM_HalftoneEnlargeFromHalf)->Unit(benchmark::kMillisecond);

void BM_AlphaBlend1080p(benchmark::State& state) {
  Surface source(kWidth, kHeight), target(kWidth, kHeight);
  // Every Surface pixel has alpha 0xFF, so with AC_SRC_ALPHA the constant 128 alone decides how
  // much of the source shows.
  BLENDFUNCTION blend;
  blend.SourceConstantAlpha = 128;
  blend.AlphaFormat = AC_SRC_ALPHA;
  for (auto _ : state) AlphaBlend(target.dc(), 0, 0, kWidth, kHeight, source.dc(), 0, 0, kWidth, kHeight, blend);
}
BENCHMARK(BM_AlphaBlend1080p)->Unit(benchmark::kMillisecond);

}  // namespace
