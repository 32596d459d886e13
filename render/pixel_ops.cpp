#include "render/pixel_ops.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "platform/base/pixel_rounding.h"
#include "platform/base/rect.h"

namespace marrowby {
namespace {

using platform::MeanOfThreeFloor;
using platform::MixShift8;

// A rectangle already known to lie on the surface (0 <= left < right <= width
// and likewise for rows); callers clip first.
struct Span {
  int left;
  int top;
  int right;
  int bottom;
};

std::uint32_t* Row(PixelSurface surface, int y) {
  return surface.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width);
}

// Unclipped: `area` must lie on the surface. Alpha bytes are kept.
void BlendColourUnclipped(PixelSurface surface, Span area, std::uint32_t colour) {
  assert(0 <= area.left && area.left <= area.right && area.right <= surface.width);
  assert(0 <= area.top && area.top <= area.bottom && area.bottom <= surface.height);
  const std::uint32_t a = colour >> 24;
  if (a == 0) return;  // MixShift8 with alpha 0 would darken; a zero colour changes nothing
  const std::uint32_t r = (colour >> 16) & 0xFF;
  const std::uint32_t g = (colour >> 8) & 0xFF;
  const std::uint32_t b = colour & 0xFF;
  for (int y = area.top; y < area.bottom; ++y) {
    std::uint32_t* p = Row(surface, y) + area.left;
    for (int x = area.left; x < area.right; ++x, ++p) {
      const std::uint32_t v = *p;
      *p = (v & 0xFF000000u) | MixShift8((v >> 16) & 0xFF, r, a) << 16 |
           MixShift8((v >> 8) & 0xFF, g, a) << 8 | MixShift8(v & 0xFF, b, a);
    }
  }
}

// The part of rect on the surface; false when there is none.
bool ClipToSurface(PixelSurface surface, const platform::RECT& rect, Span* out) {
  const platform::RECT part = platform::Intersection(rect, {0, 0, surface.width, surface.height});
  if (platform::IsEmpty(part)) return false;
  *out = {part.left, part.top, part.right, part.bottom};
  return true;
}

}  // namespace

void GrayscalePixels(PixelSurface surface) {
  if (surface.IsEmpty()) return;
  const std::size_t count = static_cast<std::size_t>(surface.width) * surface.height;
  for (std::uint32_t* p = surface.pixels; p != surface.pixels + count; ++p) {
    const std::uint32_t v = *p;
    const std::uint32_t mean = MeanOfThreeFloor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    *p = (v & 0xFF000000u) | (mean << 16) | (mean << 8) | mean;
  }
}

void TintPixels(PixelSurface surface, std::uint32_t colour, int margin) {
  if (surface.IsEmpty()) return;
  const int m = std::max(margin, 0);
  // 2 * m below both sizes, written so that a huge margin cannot overflow.
  if (m > (surface.width - 1) / 2 || m > (surface.height - 1) / 2) return;
  BlendColourUnclipped(surface, {m, m, surface.width - m, surface.height - m}, colour);
}

void FillRectBlendPixels(PixelSurface surface, const platform::RECT& rect, std::uint32_t colour) {
  if (surface.IsEmpty()) return;
  if (rect.left > surface.width || rect.right < 0 || rect.top > surface.height || rect.bottom < 0) {
    return;
  }
  // Each edge is clamped to the surface before ordering, so both stay on it.
  const platform::RECT part =
      platform::Normalized(platform::Intersection(rect, {0, 0, surface.width, surface.height}));
  if (platform::IsEmpty(part)) return;
  BlendColourUnclipped(surface, {part.left, part.top, part.right, part.bottom}, colour);
}

void CopyPixelBlock(PixelSurface surface, const std::uint32_t* block, int width, int height,
                    bool blend) {
  if (surface.IsEmpty() || block == nullptr || width <= 0 || height <= 0) return;
  const int w = std::min(width, surface.width);
  const int h = std::min(height, surface.height);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* s = block + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    std::uint32_t* d = Row(surface, y);
    if (!blend) {
      std::copy(s, s + w, d);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const std::uint32_t sv = s[x];
      const std::uint32_t sa = sv >> 24;
      if (sa == 0) continue;
      if (sa == 255) {
        d[x] = sv;
        continue;
      }
      const std::uint32_t dv = d[x];
      const std::uint32_t r = MixShift8((dv >> 16) & 0xFF, (sv >> 16) & 0xFF, sa);
      const std::uint32_t g = MixShift8((dv >> 8) & 0xFF, (sv >> 8) & 0xFF, sa);
      const std::uint32_t b = MixShift8(dv & 0xFF, sv & 0xFF, sa);
      const std::uint32_t a = MixShift8(dv >> 24, sa, sa);
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
}

void RepairAlpha(PixelSurface surface, const platform::RECT& rect) {
  Span area{};
  if (surface.IsEmpty() || !ClipToSurface(surface, rect, &area)) return;
  for (int y = area.top; y < area.bottom; ++y) {
    std::uint32_t* p = Row(surface, y) + area.left;
    for (int x = area.left; x < area.right; ++x, ++p) {
      *p |= (*p & 0xFF000000u) == 0 ? 0xFF000000u : 0u;  // no branch: the loop runs wide
    }
  }
}

}  // namespace marrowby
