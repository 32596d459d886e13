/*
 * Prints RECT and WideRect in the same form, widening every edge to 64 bits so that one formatter
 * serves both types.
 */
#include "platform/base/rect.h"

#include <ostream>

namespace marrowby::platform {
namespace {

void PrintCorners(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                  std::ostream* out) {
  *out << '(' << left << ", " << top << ")-(" << right << ", " << bottom << ')';
}

}  // namespace

void PrintTo(const RECT& r, std::ostream* out) { PrintCorners(r.left, r.top, r.right, r.bottom, out); }
void PrintTo(const WideRect& r, std::ostream* out) {
  PrintCorners(r.left, r.top, r.right, r.bottom, out);
}

}  // namespace marrowby::platform
