#pragma once
#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// Draws (or with DT_CALCRECT measures) text in the DC's font, text colour and
// background mode. count -1: up to the NUL. Returns the height of the text
// drawn, 0 on failure.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);

}  // namespace marrowby::platform
