#pragma once
// Hand-written passes over a 32 bpp surface (0xAARRGGBB words, rows top-down,
// `width` words apart), used where GDI has no equivalent.
//
// Blend arithmetic: colour over pixel is MixShift8 (platform/base/
// pixel_rounding.h), (p * (255 - a) + k * a) >> 8 for each colour byte -- a
// division by 256, not 255, so a = 255 turns 255 into 254. It is the picture
// the callers expect and is kept on purpose.
#include <cstdint>

#include "platform/base/win_types.h"

namespace marrowby {

struct PixelSurface {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;

  bool IsEmpty() const { return pixels == nullptr || width <= 0 || height <= 0; }
};

// Blue, green and red become their mean (rounded down); alpha stays.
void GrayscalePixels(PixelSurface surface);

// Blends colour (0xAARRGGBB) over the surface, leaving `margin` pixels
// untouched on every side; nothing unless 2 * margin is below both sizes.
// A negative margin counts as 0.
void TintPixels(PixelSurface surface, std::uint32_t colour, int margin);

// Blends colour over the rectangle's part on the surface. An inverted
// rectangle that still meets the surface is blended between its edges.
void FillRectBlendPixels(PixelSurface surface, const platform::RECT& rect, std::uint32_t colour);

// Puts a width x height block at the top-left corner, cut to the surface.
// blend: source alpha 0 keeps the surface, 255 replaces it, otherwise the
// (not premultiplied) source is mixed in.
void CopyPixelBlock(PixelSurface surface, const std::uint32_t* block, int width, int height,
                    bool blend);

// Text output leaves alpha 0 on the pixels it touched: make every pixel of
// the rectangle's part on the surface with alpha 0 opaque, colours kept.
void RepairAlpha(PixelSurface surface, const platform::RECT& rect);

}  // namespace marrowby
