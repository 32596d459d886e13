#pragma once
#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// Only SRCCOPY: all four bytes copied. Clipped to the destination's clip.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);

// HALFTONE: area averaging when shrinking, bilinear when enlarging; other
// modes nearest neighbour. All four channels.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                int sw, int sh, DWORD rop);

// AC_SRC_OVER; with AC_SRC_ALPHA the source is premultiplied.
BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                int sw, int sh, BLENDFUNCTION blend);

}  // namespace marrowby::platform
