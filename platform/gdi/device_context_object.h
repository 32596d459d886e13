#pragma once
// A device context: a target bitmap and a small drawing state. Drawing calls
// read the state here and write into the selected bitmap's pixels, honouring
// the clip region.
#include <optional>

#include "platform/gdi/bitmap_object.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/region_object.h"

namespace marrowby::platform::gdi {

// The screen DC draws nowhere; its surface has this nominal size, for clip
// arithmetic and GetClipBox.
inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1080;

struct DeviceContextObject final : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::DeviceContext;
  DeviceContextObject() : GdiObject(kKind) {}

  // A memory DC always holds one (the stock 1x1 bitmap at first); the
  // screen DC holds none.
  HBITMAP bitmap = nullptr;
  HFONT font = nullptr;  // null: the default font
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  // In device coordinates, kept as selected (not cut to the surface, so a
  // larger bitmap selected later shows more of it). None: the whole surface.
  std::optional<PixmanRegion> clip;
  bool isScreen = false;  // GetDC(nullptr)

  // The selected bitmap, or null for the screen DC.
  BitmapObject* Target() const { return Lookup<BitmapObject>(bitmap); }
  // The clip region, or null when drawing is clipped to the bitmap only.
  const pixman_region32_t* Clip() const { return clip ? clip->get() : nullptr; }

  // Size of the drawable surface: the bitmap's, or the nominal screen's.
  int SurfaceWidth() const;
  int SurfaceHeight() const;
  // What drawing may touch: the clip cut to the surface.
  PixmanRegion VisibleRegion() const;
};

// Whether any DC has this font selected (DeleteObject refuses it then).
bool IsFontSelected(HGDIOBJ font);

}  // namespace marrowby::platform::gdi
