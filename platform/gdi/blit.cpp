// BitBlt, StretchBlt and AlphaBlend share one plan:
//  1. the source rectangle is cut to the source bitmap (AlphaBlend instead
//     refuses a source rectangle that leaves it, as GDI does);
//  2. destination pixels whose centre maps into what is left of the source
//     form the target area, which is then cut to the DC's clip and surface;
//  3. pixman samples the source through a sub-image of exactly that source
//     area (PAD at its edges), so filters never reach into neighbouring
//     pixels or outside memory, and composites into the target area.
// Destination pixels with no source behind them are left as they were.
//
// Blend arithmetic: with AC_SRC_ALPHA, pixman's OVER with a solid mask of the
// constant alpha computes s' = s*m/255 and s' + d*(255 - a')/255, each
// product rounded to nearest (pixman's MUL_UN8), which equals GDI's
// (x + 127) / 255 for every integer x (DivideBy255Rounded). Without
// AC_SRC_ALPHA, GDI mixes all four bytes as (s*m + d*(255 - m) + 127) / 255
// in one rounding (MixRounded, platform/base/pixel_rounding.h); pixman has
// no such operator, so that case samples with pixman and mixes by hand.
#include "platform/gdi/blit.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/base/pixel_rounding.h"
#include "platform/gdi/pixman_box.h"
#include "platform/gdi/blit_surface.h"
#include "platform/gdi/device_context_object.h"

namespace marrowby::platform {
namespace gdi {

namespace {
struct PixmanFree {
  void operator()(pixman_fixed_t* p) const { std::free(p); }
};
}  // namespace

// Area averaging on a shrinking axis, bilinear on an enlarging one. At a
// ratio of exactly 2 every destination centre falls midway between two
// source centres, so bilinear sampling is the 2x2 area average, and pixman's
// bilinear path is an order of magnitude faster than its convolution.
bool SetHalftoneFilter(pixman_image_t* image, double scaleX, double scaleY) {
  const auto bilinearIsExact = [](double scale) { return scale <= 1.0 || scale == 2.0; };
  if (bilinearIsExact(scaleX) && bilinearIsExact(scaleY)) {
    return pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  const auto kernels = [](double scale, pixman_kernel_t& reconstruct, pixman_kernel_t& sample) {
    reconstruct = scale > 1.0 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_LINEAR;
    sample = scale > 1.0 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
  };
  pixman_kernel_t reconstructX, sampleX, reconstructY, sampleY;
  kernels(scaleX, reconstructX, sampleX);
  kernels(scaleY, reconstructY, sampleY);
  int count = 0;
  std::unique_ptr<pixman_fixed_t, PixmanFree> params(pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(std::max(scaleX, 1.0)),
      pixman_double_to_fixed(std::max(scaleY, 1.0)), reconstructX, reconstructY, sampleX, sampleY,
      4, 4));
  if (!params) return false;
  return pixman_image_set_filter(image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.get(), count);
}

namespace {

enum class Blend { Copy, OverPremultiplied, Mix };

struct Request {
  HDC dst;
  int x, y, width, height;
  HDC src;
  int sx, sy, sw, sh;
  bool halftone;
  Blend blend;
  BYTE constantAlpha;
};

// ceil(a / b) for b > 0.
__int128 CeilDiv(__int128 a, __int128 b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// Destination indices [first, end) of a span of `length` pixels whose centres
// map into source positions [from, to), given `sourceLength` source pixels
// spread over the span starting at `origin`.
void MapSpan(long long origin, long long sourceLength, long long from, long long to,
             long long length, long long& first, long long& end) {
  // Pixel i's centre lands on origin + (i + 0.5) * sourceLength / length.
  const __int128 twice = 2 * __int128(sourceLength);
  first = static_cast<long long>(
      std::clamp<__int128>(CeilDiv(2 * __int128(from - origin) * length - sourceLength, twice), 0, length));
  end = static_cast<long long>(
      std::clamp<__int128>(CeilDiv(2 * __int128(to - origin) * length - sourceLength, twice), 0, length));
}

// GDI's constant-alpha mix of each of the four bytes.
void MixInto(std::uint8_t* d, const std::uint8_t* s, int pixels, unsigned m) {
  for (int i = 0; i < pixels * 4; ++i) d[i] = MixRounded(s[i], d[i], m);
}

// Where a blit reads and writes, once everything is cut.
struct Plan {
  // The source area that exists (inside the source rectangle and bitmap).
  WideRect visible;
  // The first destination pixel it feeds, as offsets into the destination
  // rectangle.
  long long i0, j0;
  // Destination pixels to write: fed, inside the bitmap and the clip.
  PixmanRegion area;
};

WideRect BitmapRect(const BitmapObject& bitmap) { return {0, 0, bitmap.width, bitmap.height}; }

// Steps 1 and 2; false when nothing is to be drawn.
bool MakePlan(const Request& r, const BitmapObject& source, const DeviceContextObject& dstDc,
              const BitmapObject& target, Plan& plan) {
  plan.visible = Intersection(RectAt(r.sx, r.sy, r.sw, r.sh), BitmapRect(source));
  if (IsEmpty(plan.visible)) return false;

  long long i1, j1;
  MapSpan(r.sx, r.sw, plan.visible.left, plan.visible.right, r.width, plan.i0, i1);
  MapSpan(r.sy, r.sh, plan.visible.top, plan.visible.bottom, r.height, plan.j0, j1);
  const WideRect fed = Intersection(
      WideRect{r.x + plan.i0, r.y + plan.j0, r.x + i1, r.y + j1}, BitmapRect(target));
  if (IsEmpty(fed)) return false;
  plan.area = dstDc.VisibleRegion();
  pixman_region32_intersect_rect(plan.area.get(), plan.area.get(), int(fed.left), int(fed.top),
                                 unsigned(Width(fed)), unsigned(Height(fed)));
  return !plan.area.IsEmpty();
}

// Step 3: the source sub-image, sampling set up. Reading and writing one
// bitmap goes through a private copy held in `copy`. srcX/srcY receive the
// source coordinates that pair with the area's top-left corner.
PixmanImage MakeSource(const Request& r, const Plan& plan, const BitmapObject& source,
                       const BitmapObject& target, std::vector<std::uint8_t>& copy, int& srcX, int& srcY) {
  const int vw = int(Width(plan.visible)), vh = int(Height(plan.visible));
  std::uint8_t* bits = source.Bits() + plan.visible.top * source.stride + plan.visible.left * 4;
  int stride = source.stride;
  if (&source == &target) {
    try {
      copy.resize(std::size_t(vw) * vh * 4);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    for (int row = 0; row < vh; ++row) {
      std::memcpy(copy.data() + std::size_t(row) * vw * 4, bits + std::size_t(row) * stride,
                  std::size_t(vw) * 4);
    }
    bits = copy.data();
    stride = vw * 4;
  }
  PixmanImage image = WrapPixels(bits, vw, vh, stride);
  if (!image) return nullptr;

  const pixman_box32_t& extents = *pixman_region32_extents(const_cast<pixman_region32_t*>(plan.area.get()));
  srcX = int(extents.x1 - (r.x + plan.i0));
  srcY = int(extents.y1 - (r.y + plan.j0));
  if (r.sw == r.width && r.sh == r.height) {
    srcX += int(plan.i0 + r.sx - plan.visible.left);
    srcY += int(plan.j0 + r.sy - plan.visible.top);
    return image;
  }
  // Destination pixel (r.x + i0 + j, ...) samples the sub-image at
  // (j + 0.5) * scale + shift; the shift stays small, within fixed 16.16.
  const double scaleX = double(r.sw) / r.width, scaleY = double(r.sh) / r.height;
  const double shiftX = double(plan.i0) * scaleX + double(r.sx - plan.visible.left);
  const double shiftY = double(plan.j0) * scaleY + double(r.sy - plan.visible.top);
  pixman_f_transform f;
  pixman_f_transform_init_scale(&f, scaleX, scaleY);
  pixman_f_transform_translate(&f, nullptr, shiftX, shiftY);
  pixman_transform_t t;
  if (!pixman_transform_from_pixman_f_transform(&t, &f) || !pixman_image_set_transform(image.get(), &t)) {
    return nullptr;  // scale of 32768 or more
  }
  const bool filtered = r.halftone ? SetHalftoneFilter(image.get(), scaleX, scaleY)
                                   : pixman_image_set_filter(image.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
  if (!filtered) return nullptr;
  pixman_image_set_repeat(image.get(), PIXMAN_REPEAT_PAD);
  return image;
}

// GDI's one-rounding mix: sample into a scratch block covering the area,
// then mix it into the target box by box.
bool MixArea(const Plan& plan, pixman_image_t* src, int srcX, int srcY, BitmapObject& target, BYTE alpha) {
  auto* area = const_cast<pixman_region32_t*>(plan.area.get());
  const pixman_box32_t extents = *pixman_region32_extents(area);
  // The plan cut the area to the target, so its extents fit an int stride.
  assert(extents.x1 >= 0 && extents.y1 >= 0 && extents.x2 <= target.width && extents.y2 <= target.height);
  const int ew = extents.x2 - extents.x1, eh = extents.y2 - extents.y1;
  std::vector<std::uint8_t> sampled;
  try {
    sampled.resize(std::size_t(ew) * eh * 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  PixmanImage scratch = WrapPixels(sampled.data(), ew, eh, ew * 4);
  if (!scratch) return false;
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, scratch.get(), srcX, srcY, 0, 0, 0, 0, ew, eh);
  int boxCount = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(area, &boxCount);
  for (int b = 0; b < boxCount; ++b) {
    const pixman_box32_t& box = boxes[b];
    for (int row = box.y1; row < box.y2; ++row) {
      MixInto(target.Bits() + std::size_t(row) * target.stride + std::size_t(box.x1) * 4,
              sampled.data() + (std::size_t(row - extents.y1) * ew + (box.x1 - extents.x1)) * 4,
              box.x2 - box.x1, alpha);
    }
  }
  return true;
}

BOOL Run(const Request& r) {
  auto* dstDc = Lookup<DeviceContextObject>(r.dst);
  auto* srcDc = Lookup<DeviceContextObject>(r.src);
  if (!dstDc || !srcDc) return 0;
  // GDI mirrors on negative extents; nothing here asks for that, so refuse.
  if (r.width < 0 || r.height < 0 || r.sw < 0 || r.sh < 0) return 0;
  const BitmapObject* source = srcDc->Target();
  if (!source) return 0;  // the screen has no pixels to read
  if (r.width == 0 || r.height == 0 || r.sw == 0 || r.sh == 0) return 1;
  if (dstDc->isScreen) return 1;
  BitmapObject* target = dstDc->Target();
  if (!target) return 0;

  Plan plan;
  if (!MakePlan(r, *source, *dstDc, *target, plan)) return 1;
  std::vector<std::uint8_t> copy;
  int srcX = 0, srcY = 0;
  PixmanImage src = MakeSource(r, plan, *source, *target, copy, srcX, srcY);
  if (!src) return 0;
  if (r.blend == Blend::Mix) return MixArea(plan, src.get(), srcX, srcY, *target, r.constantAlpha) ? 1 : 0;

  PixmanImage dst = WrapPixels(target->Bits(), target->width, target->height, target->stride);
  if (!dst || !pixman_image_set_clip_region32(dst.get(), plan.area.get())) return 0;
  PixmanImage mask;
  if (r.blend == Blend::OverPremultiplied && r.constantAlpha != 255) {
    const std::uint16_t a = std::uint16_t(r.constantAlpha * 257);
    const pixman_color_t color{a, a, a, a};
    mask.reset(pixman_image_create_solid_fill(&color));
    if (!mask) return 0;
  }
  const pixman_box32_t extents = *pixman_region32_extents(plan.area.get());
  pixman_image_composite32(r.blend == Blend::Copy ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, src.get(), mask.get(),
                           dst.get(), srcX, srcY, 0, 0, extents.x1, extents.y1, extents.x2 - extents.x1,
                           extents.y2 - extents.y1);
  return 1;
}

}  // namespace
}  // namespace gdi

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  if (rop != SRCCOPY) return 0;
  return gdi::Run({dst, x, y, width, height, src, sx, sy, width, height, false, gdi::Blend::Copy, 255});
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw,
                int sh, DWORD rop) {
  const auto* context = gdi::Lookup<gdi::DeviceContextObject>(dst);
  if (!context || rop != SRCCOPY) return 0;
  return gdi::Run({dst, x, y, width, height, src, sx, sy, sw, sh, context->stretchMode == HALFTONE,
                   gdi::Blend::Copy, 255});
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw,
                int sh, BLENDFUNCTION blend) {
  if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 ||
      (blend.AlphaFormat != 0 && blend.AlphaFormat != AC_SRC_ALPHA)) {
    return 0;
  }
  const auto* dstDc = gdi::Lookup<gdi::DeviceContextObject>(dst);
  const auto* srcDc = gdi::Lookup<gdi::DeviceContextObject>(src);
  if (!dstDc || !srcDc) return 0;
  const gdi::BitmapObject* source = srcDc->Target();
  if (!source || width < 0 || height < 0 || sw < 0 || sh < 0) return 0;
  // GDI refuses a source rectangle that leaves the source bitmap...
  if (!Contains(gdi::BitmapRect(*source), RectAt(sx, sy, sw, sh))) return 0;
  // ...and overlapping rectangles on one bitmap.
  if (source == dstDc->Target() && static_cast<long long>(x) < static_cast<long long>(sx) + sw &&
      static_cast<long long>(sx) < static_cast<long long>(x) + width &&
      static_cast<long long>(y) < static_cast<long long>(sy) + sh &&
      static_cast<long long>(sy) < static_cast<long long>(y) + height) {
    return 0;
  }
  // AlphaBlend stretches as COLORONCOLOR whatever the DC's mode.
  return gdi::Run({dst, x, y, width, height, src, sx, sy, sw, sh, false,
                   blend.AlphaFormat == AC_SRC_ALPHA ? gdi::Blend::OverPremultiplied : gdi::Blend::Mix,
                   blend.SourceConstantAlpha});
}

}  // namespace marrowby::platform
