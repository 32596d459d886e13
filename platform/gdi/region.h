#pragma once
#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// Corners are put in order; an empty rectangle gives an empty region.
HRGN CreateRectRgn(int left, int top, int right, int bottom);

// Combines the DC's clip with the region (the DC keeps its own copy).
// A null region with RGN_COPY removes clipping. Returns NULLREGION,
// SIMPLEREGION, COMPLEXREGION or RGN_ERROR.
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int SelectClipRgn(HDC dc, HRGN region);  // ExtSelectClipRgn with RGN_COPY

// Bounding box of a region; returns its kind.
int GetRgnBox(HRGN region, RECT* box);
// Bounding box of what can be drawn on the DC; returns the clip's kind.
int GetClipBox(HDC dc, RECT* box);

}  // namespace marrowby::platform
