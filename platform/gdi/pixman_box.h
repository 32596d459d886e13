#pragma once
// pixman's box beside our RECT: the same half-open edges (right and bottom
// exclusive; no pixel when right <= left or bottom <= top), for the code
// that hands rectangles to pixman.
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <iosfwd>

#include "platform/base/rect.h"

namespace marrowby::platform {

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

}  // namespace marrowby::platform

// pixman's box lives in the global namespace, where GoogleTest's lookup
// finds its printer; printed as a RECT is.
void PrintTo(const pixman_box32_t& b, std::ostream* out);
