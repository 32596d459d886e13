#pragma once
#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// Only 32 bpp, BI_RGB, DIB_RGB_COLORS and no file-mapping section; a negative
// biHeight means top-down (our only layout: a positive height is stored
// top-down as well). Pixels start zero. Null (and *bits null) for anything
// else, a non-positive size or more than 1 GiB of pixels.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset);
// A 32 bpp bitmap of the given size, pixels zero; dc must be a live DC.
// Null for a non-positive size (GDI would hand out a 1x1 monochrome bitmap).
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

}  // namespace marrowby::platform
