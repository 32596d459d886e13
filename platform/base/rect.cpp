#include "platform/base/rect.h"

#include <ostream>

namespace marrowby::platform {

void PrintTo(const RECT& r, std::ostream* out) {
  *out << '(' << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ')';
}

}  // namespace marrowby::platform
