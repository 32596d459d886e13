#pragma once
// Regions are pixman_region32 values: a y-x banded list of disjoint boxes in
// device coordinates (right and bottom exclusive).
#include <pixman.h>

#include "platform/gdi/gdi_object.h"

namespace marrowby::platform::gdi {

// RAII owner of a pixman_region32_t.
class PixmanRegion {
 public:
  PixmanRegion() { pixman_region32_init(&region_); }
  PixmanRegion(int left, int top, int right, int bottom);
  PixmanRegion(const PixmanRegion& other);
  PixmanRegion& operator=(const PixmanRegion& other);
  ~PixmanRegion() { pixman_region32_fini(&region_); }

  pixman_region32_t* get() { return &region_; }
  const pixman_region32_t* get() const { return &region_; }
  bool IsEmpty() const;

 private:
  pixman_region32_t region_;
};

struct RegionObject final : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::Region;
  RegionObject() : GdiObject(kKind) {}
  PixmanRegion region;
};

}  // namespace marrowby::platform::gdi
