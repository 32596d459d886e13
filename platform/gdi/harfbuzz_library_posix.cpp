#include "platform/gdi/harfbuzz_library.h"

#include "platform/base/late_library.h"

namespace marrowby::platform::gdi {
namespace {

// Kept for the whole process: faces release their HarfBuzz fonts at exit.
LateLibrary<HarfBuzzFunctions>& Library() {
  static auto* const library = new LateLibrary<HarfBuzzFunctions>(MARROWBY_HARFBUZZ_SONAME);
  return *library;
}

}  // namespace

const HarfBuzzFunctions* HarfBuzz() {
  static const HarfBuzzFunctions* const ready = Library().Get();
  return ready;
}

std::string HarfBuzzLoadError() { return Library().Error(); }

}  // namespace marrowby::platform::gdi
