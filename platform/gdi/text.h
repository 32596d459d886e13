#pragma once
#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// Draws (or with DT_CALCRECT measures) text in the DC's font, text colour and
// background mode. count -1: up to the NUL. Returns the height of the text
// drawn, 0 on failure.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);

// Not in GDI: one line of text in the DC's font, as DrawTextW would draw it
// with DT_SINGLELINE from (0, 0). `advance` gets the line's width and cell
// height (what DT_CALCRECT reports); `ink` the box of the pixels its glyphs
// cover, relative to the line's start and its cell's top (empty when the
// line inks nothing), so a caller can tell how far below its rectangle a
// line reaches without drawing it. A null `ink` skips rendering the glyphs
// for it. count -1: up to the NUL. FALSE on a bad DC, a null text or
// advance, or no font at all.
BOOL GetTextLineExtent(HDC dc, LPCWSTR text, int count, SIZE* advance, RECT* ink);

}  // namespace marrowby::platform
