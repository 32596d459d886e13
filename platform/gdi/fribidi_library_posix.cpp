/*
 * Loads FriBidi on first call through a LateLibrary kept for the whole process, fixes the result
 * in a static, and reads load errors from the same loader.
 */
#include "platform/gdi/fribidi_library.h"

#include "platform/base/late_library.h"

namespace marrowby::platform::gdi {
namespace {

LateLibrary<FriBidiFunctions>& Library() {
  static auto* const library = new LateLibrary<FriBidiFunctions>(MARROWBY_FRIBIDI_SONAME);
  return *library;
}

}  // namespace

const FriBidiFunctions* FriBidi() {
  static const FriBidiFunctions* const ready = Library().Get();
  return ready;
}

std::string FriBidiLoadError() { return Library().Error(); }

}  // namespace marrowby::platform::gdi
