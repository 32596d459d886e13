/*
 * Prints a pixman box for tests by converting it to a RECT.
 */
#include "platform/gdi/pixman_box.h"

void PrintTo(const pixman_box32_t& b, std::ostream* out) {
  marrowby::platform::PrintTo(marrowby::platform::ToRect(b), out);
}
