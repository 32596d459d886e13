#pragma once
// An icon owns private copies of the bitmaps it was made from, so the caller
// may change or delete its own right away.
#include <memory>

#include "platform/gdi/bitmap_object.h"

namespace marrowby::platform::gdi {

struct IconObject final : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::Icon;
  IconObject() : GdiObject(kKind) {}

  bool isIcon = true;  // false: a cursor
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  std::unique_ptr<BitmapObject> mask;
  std::unique_ptr<BitmapObject> color;  // null: a monochrome icon
};

}  // namespace marrowby::platform::gdi
