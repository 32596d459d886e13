#pragma once
// Text pixels on a 32-bit B,G,R,A bitmap. Coverage c (0..255) blends the
// text colour into each channel: out = (text * c + old * (255 - c) + 127) / 255
// (MixRounded). A colour glyph (emoji) is premultiplied and goes over the
// pixels as AlphaBlend's premultiplied OVER does: out = s + (old * (255 - a)
// + 127) / 255 (OverPremultiplied; both in platform/base/pixel_rounding.h).
// Every pixel written gets alpha 0, as GDI leaves it on a 32-bit DIB
// section; pixels with no coverage keep all four bytes. The boxes passed in
// are the clip, already inside the bitmap: nothing outside them changes.
#include <pixman.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/gdi/glyph_cache.h"

namespace marrowby::platform::gdi {

struct PixelTarget {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
};

using ClipBoxes = std::vector<pixman_box32_t>;

// The glyph's pen origin is (x, baseline). Coverage glyphs take the text
// colour; colour glyphs bring their own.
void BlendGlyph(const PixelTarget& target, const ClipBoxes& clip, const GlyphBitmap& glyph,
                int x, int baseline, COLORREF color);

// An OPAQUE line box: filled with the background colour, alpha 0.
void FillBox(const PixelTarget& target, const ClipBoxes& clip, const pixman_box32_t& box,
             COLORREF color);

}  // namespace marrowby::platform::gdi
