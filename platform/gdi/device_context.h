#pragma once
#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// The screen DC; GetDC(nullptr) only (there are no windows). It keeps a
// drawing state but no pixels: blits onto it succeed and change nothing,
// blits from it fail. Each GetDC makes a new one; ReleaseDC ends it.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);  // 1 when released; 0 for anything but a screen DC

// A memory DC holding the stock 1x1 bitmap, the default font, black text,
// OPAQUE background and BLACKONWHITE stretching. dc: null or a live DC.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);  // memory DCs only; the selected bitmap becomes free

// Bitmaps and fonts; returns the object previously selected, null on failure.
// A bitmap is held by one DC at a time (the stock bitmap excepted). With no
// font chosen the previous font is the stock font (GetStockObject), which
// selected back means "the default font" again.
// Regions go through SelectClipRgn / ExtSelectClipRgn instead.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

COLORREF SetTextColor(HDC dc, COLORREF color);  // returns the previous colour
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);  // CLR_INVALID on failure, as are the others
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);  // returns the previous mode, 0 on failure
int GetBkMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);  // returns the previous mode, 0 on failure
int GetStretchBltMode(HDC dc);

}  // namespace marrowby::platform
