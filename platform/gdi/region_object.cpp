/*
 * Implements the PixmanRegion wrapper: every constructor initialises region_ before any copy into
 * it. Queries cast away const because pixman's query functions take non-const pointers.
 */
#include "platform/gdi/region_object.h"

#include "platform/gdi/pixman_box.h"

namespace marrowby::platform::gdi {

PixmanRegion::PixmanRegion(int left, int top, int right, int bottom) {
  // A rectangle such as (5,0,5,10) holds no pixel under half-open edges, so it takes the
  // empty-region path.
  const pixman_box32_t box = ToBox(Normalized(RECT{left, top, right, bottom}));
  if (platform::IsEmpty(box)) {
    pixman_region32_init(&region_);
    return;
  }
  pixman_region32_init_with_extents(&region_, &box);
}

PixmanRegion::PixmanRegion(const PixmanRegion& other) {
  pixman_region32_init(&region_);
  pixman_region32_copy(&region_, &other.region_);
}

PixmanRegion& PixmanRegion::operator=(const PixmanRegion& other) {
  // Skipping self-copy matters because pixman_region32_copy overwrites region_, which is already
  // initialised.
  if (this != &other) pixman_region32_copy(&region_, &other.region_);
  return *this;
}

bool PixmanRegion::IsEmpty() const {
  return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&region_));
}

int PixmanRegion::Kind() const {
  // For example, an L shape needs two bands, so it gives COMPLEXREGION.
  const int boxes = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&region_));
  if (boxes == 0) return NULLREGION;
  return boxes == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool PixmanRegion::SelfCheck() const {
  return pixman_region32_selfcheck(const_cast<pixman_region32_t*>(&region_));
}

}  // namespace marrowby::platform::gdi
