// Clip regions. A DC without a clip may draw on its whole surface, so for
// the combining modes a missing clip counts as the surface rectangle: AND
// gives the region cut to the surface, OR the whole surface, XOR and DIFF the
// surface minus the region. The result kind is that of what can then be
// drawn (clip cut to the surface), the same region GetClipBox describes.
#include "platform/gdi/region.h"

#include <cassert>
#include <new>

#include "platform/gdi/device_context_object.h"

namespace marrowby::platform {
namespace gdi {
namespace {

// The region's extents; an empty region reports (0, 0, 0, 0) as GDI does.
void SetBox(RECT* out, const PixmanRegion& region) {
  *out = RECT{};
  if (region.IsEmpty()) return;
  const pixman_box32_t& box = *pixman_region32_extents(const_cast<pixman_region32_t*>(region.get()));
  out->left = box.x1;
  out->top = box.y1;
  out->right = box.x2;
  out->bottom = box.y2;
}

// dst = a op b; false when pixman runs out of memory.
bool Combine(PixmanRegion& dst, const PixmanRegion& a, const PixmanRegion& b, int mode) {
  auto* ra = const_cast<pixman_region32_t*>(a.get());
  auto* rb = const_cast<pixman_region32_t*>(b.get());
  switch (mode) {
    case RGN_AND:
      return pixman_region32_intersect(dst.get(), ra, rb);
    case RGN_OR:
      return pixman_region32_union(dst.get(), ra, rb);
    case RGN_DIFF:
      return pixman_region32_subtract(dst.get(), ra, rb);
    case RGN_XOR: {
      PixmanRegion both;
      return pixman_region32_union(dst.get(), ra, rb) &&
             pixman_region32_intersect(both.get(), ra, rb) &&
             pixman_region32_subtract(dst.get(), dst.get(), both.get());
    }
    default:
      return false;
  }
}

}  // namespace

PixmanRegion DeviceContextObject::VisibleRegion() const {
  PixmanRegion visible(0, 0, SurfaceWidth(), SurfaceHeight());
  if (clip) {
    pixman_region32_intersect(visible.get(), visible.get(), const_cast<pixman_region32_t*>(clip->get()));
  }
  return visible;
}

}  // namespace gdi

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto region = std::unique_ptr<gdi::RegionObject>(new (std::nothrow) gdi::RegionObject);
  if (!region) return nullptr;
  region->region = gdi::PixmanRegion(left, top, right, bottom);
  return static_cast<HRGN>(gdi::RegisterObject(std::move(region)));
}

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  if (!context || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
  if (!region) {
    if (mode != RGN_COPY) return RGN_ERROR;
    context->clip.reset();
    return context->VisibleRegion().Kind();
  }
  const auto* operand = gdi::Lookup<gdi::RegionObject>(region);
  if (!operand) return RGN_ERROR;

  gdi::PixmanRegion combined;
  if (mode == RGN_COPY) {
    combined = operand->region;
  } else {
    const gdi::PixmanRegion base = context->clip ? *context->clip
                                                 : gdi::PixmanRegion(0, 0, context->SurfaceWidth(),
                                                                     context->SurfaceHeight());
    // On failure the DC keeps its clip, as GDI promises.
    if (!gdi::Combine(combined, base, operand->region, mode)) return RGN_ERROR;
  }
  context->clip = std::move(combined);
  assert(context->clip->SelfCheck());
  return context->VisibleRegion().Kind();
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int GetRgnBox(HRGN region, RECT* box) {
  const auto* object = gdi::Lookup<gdi::RegionObject>(region);
  if (!object || !box) return RGN_ERROR;
  gdi::SetBox(box, object->region);
  return object->region.Kind();
}

int GetClipBox(HDC dc, RECT* box) {
  const auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  if (!context || !box) return RGN_ERROR;
  const gdi::PixmanRegion visible = context->VisibleRegion();
  gdi::SetBox(box, visible);
  return visible.Kind();
}

}  // namespace marrowby::platform
