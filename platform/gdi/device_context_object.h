#pragma once
// A memory device context: a target bitmap and a small drawing state. Drawing
// calls read the state here and write into the selected bitmap's pixels,
// honouring the clip region.
#include <optional>

#include "platform/gdi/bitmap_object.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/region_object.h"

namespace marrowby::platform::gdi {

struct DeviceContextObject final : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::DeviceContext;
  DeviceContextObject() : GdiObject(kKind) {}

  HBITMAP bitmap = nullptr;  // never null once made: the stock 1x1 bitmap at first
  HFONT font = nullptr;      // null: the default font
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  std::optional<PixmanRegion> clip;  // none: the whole bitmap
  bool isScreen = false;             // GetDC(nullptr)

  // The selected bitmap, or null when it has gone.
  BitmapObject* Target() const { return Lookup<BitmapObject>(bitmap); }
  // The clip region, or null when drawing is clipped to the bitmap only.
  const pixman_region32_t* Clip() const { return clip ? clip->get() : nullptr; }
};

}  // namespace marrowby::platform::gdi
