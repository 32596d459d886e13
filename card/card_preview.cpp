#include "card/card_preview.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "card/card_layout.h"
#include "platform/base/pixel_rounding.h"

namespace marrowby {

platform::SIZE CardPreviewSize(int boxWidth, int boxHeight) {
  if (boxWidth <= 0 || boxHeight <= 0) return {};
  // Width-bound when the box is wider than the card's shape, else height-bound.
  const long long byWidth = static_cast<long long>(boxWidth) * kCardHeight;
  const long long byHeight = static_cast<long long>(boxHeight) * kCardWidth;
  if (byWidth <= byHeight) {
    return {boxWidth, static_cast<platform::LONG>(std::max<long long>(1, byWidth / kCardWidth))};
  }
  return {static_cast<platform::LONG>(std::max<long long>(1, byHeight / kCardHeight)), boxHeight};
}

namespace {

// The mean of each factor x factor block.
bool BoxDownscale(const IImage& source, int factor, IImage& target) {
  const int width = source.GetWidth() / factor;
  const int height = source.GetHeight() / factor;
  if (factor < 1 || factor > 256 || !target.Create(width, height, 32, nullptr)) return false;
  const std::size_t sourceStride = static_cast<std::size_t>(source.GetWidth()) * 4;
  const std::uint32_t area = static_cast<std::uint32_t>(factor * factor);
  // Rows first, byte by byte (a loop the compiler vectorises), then each
  // block's columns.
  std::vector<std::uint16_t> columns(sourceStride);
  for (int y = 0; y < height; ++y) {
    std::fill(columns.begin(), columns.end(), std::uint16_t{0});
    for (int dy = 0; dy < factor; ++dy) {
      const std::uint8_t* row =
          source.GetBits() + (static_cast<std::size_t>(y) * factor + dy) * sourceStride;
      for (std::size_t i = 0; i < sourceStride; ++i) columns[i] += row[i];
    }
    std::uint8_t* out = target.GetBits() + static_cast<std::size_t>(y) * width * 4;
    const std::uint16_t* block = columns.data();
    for (int x = 0; x < width; ++x, out += 4) {
      std::uint32_t sum[4] = {};
      for (int dx = 0; dx < factor; ++dx, block += 4) {
        for (int c = 0; c < 4; ++c) sum[c] += block[c];
      }
      for (int c = 0; c < 4; ++c) out[c] = platform::MeanRounded(sum[c], area);
    }
  }
  return true;
}

}  // namespace

bool ShrinkCardForPreview(const IImage& card, platform::SIZE size, IImage& preview) {
  if (size.cx <= 0 || size.cy <= 0) return false;
  const int factor = card.GetWidth() / size.cx;
  const bool whole = card.GetWidth() % size.cx == 0 && size.cy * factor == card.GetHeight();
  return whole ? BoxDownscale(card, factor, preview)
               : preview.CreateFromBitmap(card.GetBitmap(), size.cx, size.cy);
}

}  // namespace marrowby
