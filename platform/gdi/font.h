#pragma once
#include <cstddef>

#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// Registers the faces in a font file held in memory, private to the process.
// The bytes are copied. Null when the data hold no usable face.
HANDLE AddFontMemResourceEx(const void* data, DWORD size, void* reserved, DWORD* faceCount);
// The same without the copy, for bytes that stay unchanged at their address
// for the rest of the process: the program's own embedded resources, which
// live in its read-only image. Registering them in place saves copying the
// file and touching every page of it. Anything a caller owns goes through
// AddFontMemResourceEx.
HANDLE AddFontResourceInPlace(const void* data, DWORD size, DWORD* faceCount);
BOOL RemoveFontMemResourceEx(HANDLE registration);
std::size_t PrivateFontRegistrationCount();

// A logical font. height > 0: cell height; < 0: character (em) height;
// width: average character width (0 = natural). The face is matched at
// drawing time: private faces, then installed fonts, then a default.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName);

// Metrics of the font selected into the DC.
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

}  // namespace marrowby::platform
