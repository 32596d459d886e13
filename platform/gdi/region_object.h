#pragma once
// Regions are pixman_region32 values in device coordinates (right and bottom
// exclusive). Invariant, kept by pixman and checked by SelfCheck: the region
// is a list of disjoint boxes sorted into bands by y, then by x; all boxes in
// a band share top and bottom, no box is empty, and touching boxes in a band
// are merged. An empty region has no boxes; a one-box region is its extents.
#include <pixman.h>

#include "platform/gdi/gdi_object.h"

namespace marrowby::platform::gdi {

// RAII owner of a pixman_region32_t.
class PixmanRegion {
 public:
  PixmanRegion() { pixman_region32_init(&region_); }
  // Corners are put in order; an empty rectangle gives an empty region.
  PixmanRegion(int left, int top, int right, int bottom);
  PixmanRegion(const PixmanRegion& other);
  PixmanRegion& operator=(const PixmanRegion& other);
  ~PixmanRegion() { pixman_region32_fini(&region_); }

  pixman_region32_t* get() { return &region_; }
  const pixman_region32_t* get() const { return &region_; }
  bool IsEmpty() const;
  // NULLREGION, SIMPLEREGION (one box) or COMPLEXREGION.
  int Kind() const;
  // Whether the invariant above holds; tests call it after every operation.
  bool SelfCheck() const;

 private:
  pixman_region32_t region_;
};

struct RegionObject final : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::Region;
  RegionObject() : GdiObject(kKind) {}
  PixmanRegion region;
};

}  // namespace marrowby::platform::gdi
