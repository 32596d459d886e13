#pragma once
// Rectangle arithmetic, defined once. A RECT is half-open: right and
// bottom are exclusive, and a rectangle with no pixel
// (right <= left or bottom <= top, inverted included) is empty. Widths and
// heights are 64-bit, since right - left of two ints can overflow an int.
#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

#include "platform/base/win_types.h"

namespace marrowby::platform {

// Edges in 64 bits, for rectangles made from ints (x + width) that may leave
// the int range before they are cut to a bitmap.
struct WideRect {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;

  friend constexpr bool operator==(const WideRect&, const WideRect&) = default;
};

constexpr WideRect RectAt(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  return {x, y, x + width, y + height};
}

// RECT and WideRect name their edges alike, so one definition serves both.
template <class R>
concept EdgeRect = requires(const R& r) {
  r.left;
  r.top;
  r.right;
  r.bottom;
};

template <EdgeRect R>
constexpr std::int64_t Width(const R& r) {
  return std::int64_t{r.right} - r.left;
}
template <EdgeRect R>
constexpr std::int64_t Height(const R& r) {
  return std::int64_t{r.bottom} - r.top;
}
template <EdgeRect R>
constexpr bool IsEmpty(const R& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// The common part; empty (and then of no meaningful position) when none.
template <EdgeRect R>
constexpr R Intersection(const R& a, const std::type_identity_t<R>& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
template <EdgeRect R>
constexpr bool Intersects(const R& a, const std::type_identity_t<R>& b) {
  return !IsEmpty(Intersection(a, b));
}

// Edge by edge, so an empty `inner` counts as inside when its edges are.
template <EdgeRect R>
constexpr bool Contains(const R& outer, const std::type_identity_t<R>& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The smallest rectangle holding both (both taken as non-empty).
template <EdgeRect R>
constexpr R Bounds(const R& a, const std::type_identity_t<R>& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Left above right and top above bottom, as a rectangle given by two corners
// in either order means.
template <EdgeRect R>
constexpr R Normalized(const R& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

constexpr RECT Offset(const RECT& r, LONG dx, LONG dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

constexpr bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// GoogleTest prints a rectangle as (left, top)-(right, bottom).
void PrintTo(const RECT& r, std::ostream* out);
void PrintTo(const WideRect& r, std::ostream* out);

}  // namespace marrowby::platform
