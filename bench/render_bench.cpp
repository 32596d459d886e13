// The card's drawing path at full size: template copy, a halftone shrink, an
// alpha blend, a tint, one text row and the quality-100 save. A plain memcpy
// of the same bytes runs alongside as the peer for the copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "platform/base/pixel_rounding.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"
#include "render/render_gdi.h"

namespace marrowby {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

using RenderPtr = std::unique_ptr<IRender, RenderReleaser>;

// Smooth gradients with a little noise: closer to a screenshot than a flat
// fill, which would flatter the JPEG encoder.
std::unique_ptr<IImage> Picture(int width, int height, std::uint8_t alpha) {
  std::unique_ptr<IImage> image(CreateImage());
  image->Create(width, height, 32, nullptr);
  auto* words = reinterpret_cast<std::uint32_t*>(image->GetBits());
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const std::uint32_t noise = seed >> 29;
      const std::uint32_t r = (x * 255 / width + noise) & 0xFF;
      const std::uint32_t g = (y * 255 / height + noise) & 0xFF;
      const std::uint32_t b = ((x + y) / 12 + noise) & 0xFF;
      // Premultiplied, as the decoders deliver them.
      words[y * width + x] = std::uint32_t{alpha} << 24 |
                             std::uint32_t{platform::PremultiplyFloor(r, alpha)} << 16 |
                             std::uint32_t{platform::PremultiplyFloor(g, alpha)} << 8 |
                             platform::PremultiplyFloor(b, alpha);
    }
  }
  return image;
}

struct Canvas {
  Canvas(int width, int height) : image(Picture(width, height, 255)), render(CreateRenderGDI()) {
    render->BindImage(image.get());
  }
  ~Canvas() { render->BindImage(nullptr); }
  std::unique_ptr<IImage> image;
  RenderPtr render;
};

void BM_MemcpyPeer(benchmark::State& state) {
  std::vector<std::uint8_t> from(kBytes, 1), to(kBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_MemcpyPeer);

void BM_DrawBitmapCopy(benchmark::State& state) {
  auto source = Picture(kWidth, kHeight, 255);
  Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    canvas.render->DrawBitmap({0, 0, kWidth, kHeight}, source->GetBitmap(), false, 255);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_DrawBitmapCopy);

void BM_DrawBitmapHalftoneShrink(benchmark::State& state) {
  auto source = Picture(kWidth, kHeight, 255);
  Canvas canvas(kWidth / 2, kHeight / 2);
  for (auto _ : state) {
    canvas.render->DrawBitmap({0, 0, kWidth / 2, kHeight / 2}, source->GetBitmap(), false, 255);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawBitmapHalftoneShrink)->Unit(benchmark::kMillisecond);

void BM_DrawBitmapAlphaBlend(benchmark::State& state) {
  auto source = Picture(kWidth, kHeight, 200);
  Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    canvas.render->DrawBitmap({0, 0, kWidth, kHeight}, source->GetBitmap(), true, 128);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawBitmapAlphaBlend)->Unit(benchmark::kMillisecond);

void BM_TintSurface(benchmark::State& state) {
  Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    canvas.render->TintSurface(0x40102030, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TintSurface)->Unit(benchmark::kMillisecond);

// One card row in "Ruda" at the given cell height, after a first call has
// warmed whatever the text path caches: a Latin name, one whose Chinese
// characters fall back to the CJK face, and one with colour emoji (a single
// emoji, a ZWJ family and a flag).
void BM_DrawTextRow(benchmark::State& state, const char16_t* text) {
  std::ifstream in(std::string(MARROWBY_SOURCE_DIR) + "/resources/fonts/Ruda-Bold.ttf",
                   std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  platform::DWORD faces = 0;
  const platform::HANDLE registration =
      bytes.empty()
          ? nullptr
          : platform::AddFontMemResourceEx(bytes.data(), static_cast<platform::DWORD>(bytes.size()),
                                           nullptr, &faces);
  const int height = static_cast<int>(state.range(0));
  const platform::HFONT font =
      platform::CreateFontW(height, 0, 0, 0, platform::FW_NORMAL, 0, 0, 0, platform::ANSI_CHARSET,
                            0, 0, 0, platform::FF_SWISS, u"Ruda");
  Canvas canvas(kWidth, kHeight);
  canvas.render->SetTextColor(0xFFFFFFFF);
  const platform::RECT row{86, 60, 615, 60 + height};
  canvas.render->DrawText(row, text, -1, font, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(canvas.render->DrawText(row, text, -1, font, 0));
  }
  platform::DeleteObject(font);
  if (registration) platform::RemoveFontMemResourceEx(registration);
}
BENCHMARK_CAPTURE(BM_DrawTextRow, latin, u"PlayerName")
    ->Arg(80)->Arg(15)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawTextRow, cjk_fallback, u"Tavi_\u5C0F\u660E\u738B")
    ->Arg(80)->Arg(15)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawTextRow, emoji,
                  u"Tavi\U0001F525\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1E8\U0001F1F3")
    ->Arg(80)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_SaveJpegToMemoryQuality100(benchmark::State& state) {
  auto canvas = Picture(kWidth, kHeight, 255);
  std::vector<std::uint8_t> buffer(16u << 20);
  std::uint32_t size = 0;
  for (auto _ : state) {
    size = static_cast<std::uint32_t>(buffer.size());
    benchmark::DoNotOptimize(canvas->SaveJpegToMemory(buffer.data(), &size, 100));
  }
  state.counters["bytes"] = size;
}
BENCHMARK(BM_SaveJpegToMemoryQuality100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marrowby

BENCHMARK_MAIN();
