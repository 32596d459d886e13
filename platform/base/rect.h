#pragma once
// Rectangle arithmetic, defined once. A RECT and a pixman box are both
// half-open: right and bottom are exclusive, and a rectangle with no pixel
// (right <= left or bottom <= top, inverted included) is empty. Widths and
// heights are 64-bit, since right - left of two ints can overflow an int.
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <iosfwd>

#include "platform/base/win_types.h"

namespace marrowby::platform {

constexpr std::int64_t Width(const RECT& r) { return std::int64_t{r.right} - r.left; }
constexpr std::int64_t Height(const RECT& r) { return std::int64_t{r.bottom} - r.top; }
constexpr bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The common part; empty (and then of no meaningful position) when none.
constexpr RECT Intersection(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
constexpr bool Intersects(const RECT& a, const RECT& b) { return !IsEmpty(Intersection(a, b)); }

constexpr RECT Offset(const RECT& r, LONG dx, LONG dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

constexpr bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

constexpr pixman_box32_t ToBox(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
constexpr RECT ToRect(const pixman_box32_t& b) { return {b.x1, b.y1, b.x2, b.y2}; }

constexpr std::int64_t Width(const pixman_box32_t& b) { return std::int64_t{b.x2} - b.x1; }
constexpr std::int64_t Height(const pixman_box32_t& b) { return std::int64_t{b.y2} - b.y1; }
constexpr bool IsEmpty(const pixman_box32_t& b) { return b.x2 <= b.x1 || b.y2 <= b.y1; }

constexpr pixman_box32_t Intersection(const pixman_box32_t& a, const pixman_box32_t& b) {
  return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// The smallest box holding both (both taken as non-empty).
constexpr pixman_box32_t Bounds(const pixman_box32_t& a, const pixman_box32_t& b) {
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// GoogleTest prints a RECT as (left, top)-(right, bottom).
void PrintTo(const RECT& r, std::ostream* out);

}  // namespace marrowby::platform
