/*
 * Draws text pixels into a 32-bit bitmap, limited to a list of clip boxes. PaintClipped intersects
 * a target area with each clip box and hands every 4-byte pixel of the overlap to a callback.
 * BlendGlyph uses it to mix a coverage glyph in the text colour or to composite a premultiplied
 * colour glyph. FillBox uses it to overwrite pixels with a solid colour.
 */
#include "platform/gdi/text_raster.h"

#include <algorithm>
#include <cassert>

#include "platform/base/pixel_rounding.h"
#include "platform/gdi/pixman_box.h"

namespace marrowby::platform::gdi {
namespace {

struct Bgr {
  std::uint8_t b, g, r;
};

// COLORREF keeps red in its low byte and blue in its third byte, so the shifts undo that; Bgr
// lists the channels in the bitmap's own byte order.
Bgr Channels(COLORREF color) {
  return {std::uint8_t(color >> 16), std::uint8_t(color >> 8), std::uint8_t(color)};
}

// Calls paint(pixel, x, y) for every pixel of `area` inside the clip.
template <typename Paint>
void PaintClipped(const PixelTarget& target, const ClipBoxes& clip, const pixman_box32_t& area,
                  Paint paint) {
  // Each clip box is intersected on its own, so any part of the area outside every box is never
  // visited.
  for (const pixman_box32_t& box : clip) {
    const pixman_box32_t part = Intersection(area, box);
    if (IsEmpty(part)) continue;
    // The clip boxes lie inside the bitmap; the walk below relies on it.
    assert(part.x1 >= 0 && part.y1 >= 0 && part.x2 <= target.width && part.y2 <= target.height);
    for (int py = part.y1; py < part.y2; ++py) {
      // The row start is stride bytes per row plus 4 bytes per pixel, computed in ptrdiff_t so
      // large bitmaps do not overflow int.
      std::uint8_t* p = target.bits + std::ptrdiff_t(py) * target.stride + std::ptrdiff_t(part.x1) * 4;
      for (int px = part.x1; px < part.x2; ++px, p += 4) paint(p, px, py);
    }
  }
}

}  // namespace

void BlendGlyph(const PixelTarget& target, const ClipBoxes& clip, const GlyphBitmap& glyph,
                int x, int baseline, COLORREF color) {
  if (glyph.width <= 0 || glyph.height <= 0) return;
  const int left = x + glyph.left;
  // glyph.top is the height above the baseline, so with baseline 20 and glyph.top 15 the bitmap's
  // first row is row 5.
  const int top = baseline - glyph.top;
  const pixman_box32_t area{left, top, left + glyph.width, top + glyph.height};
  assert(glyph.IsColour() ? glyph.colour.size() == std::size_t(glyph.width) * std::size_t(glyph.height) * 4
                          : glyph.coverage.size() == std::size_t(glyph.width) * std::size_t(glyph.height));
  // Maps a bitmap pixel back to its row-major index in the glyph, which the area's placement keeps
  // in range.
  const auto offset = [&](int px, int py) {
    return std::size_t(py - top) * std::size_t(glyph.width) + std::size_t(px - left);
  };
  if (glyph.IsColour()) {
    PaintClipped(target, clip, area, [&](std::uint8_t* p, int px, int py) {
      const std::uint8_t* s = glyph.colour.data() + offset(px, py) * 4;
      const unsigned a = s[3];
      // A fully transparent source pixel leaves all four destination bytes, alpha included, as
      // they were.
      if (a == 0) return;
      p[0] = OverPremultiplied(s[0], p[0], a);
      p[1] = OverPremultiplied(s[1], p[1], a);
      p[2] = OverPremultiplied(s[2], p[2], a);
      p[3] = 0;
    });
    return;
  }
  const Bgr text = Channels(color);
  PaintClipped(target, clip, area, [&](std::uint8_t* p, int px, int py) {
    const unsigned c = glyph.coverage[offset(px, py)];
    if (c == 0) return;
    p[0] = MixRounded(text.b, p[0], c);
    p[1] = MixRounded(text.g, p[1], c);
    p[2] = MixRounded(text.r, p[2], c);
    p[3] = 0;
  });
}

void FillBox(const PixelTarget& target, const ClipBoxes& clip, const pixman_box32_t& area,
             COLORREF color) {
  const Bgr fill = Channels(color);
  PaintClipped(target, clip, area, [&](std::uint8_t* p, int, int) {
    p[0] = fill.b;
    p[1] = fill.g;
    p[2] = fill.r;
    p[3] = 0;
  });
}

}  // namespace marrowby::platform::gdi
