#pragma once
#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// Only 32 bpp, BI_RGB; a negative biHeight means top-down (our only layout:
// a positive height is stored top-down as well). Pixels are not cleared.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset);
// A 32 bpp bitmap of the given size, pixels zero.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

}  // namespace marrowby::platform
