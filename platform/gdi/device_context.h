#pragma once
#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// The screen DC; GetDC(nullptr) only (there are no windows).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// A memory DC holding the stock 1x1 bitmap, the default font, black text,
// OPAQUE background and BLACKONWHITE stretching.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// Bitmaps and fonts; returns the object previously selected, null on failure.
// Regions go through SelectClipRgn / ExtSelectClipRgn instead.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

COLORREF SetTextColor(HDC dc, COLORREF color);  // returns the previous colour
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);  // returns the previous mode, 0 on failure
int GetBkMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);  // returns the previous mode, 0 on failure
int GetStretchBltMode(HDC dc);

}  // namespace marrowby::platform
