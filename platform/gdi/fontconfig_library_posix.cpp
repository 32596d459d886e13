#include "platform/gdi/fontconfig_library.h"

#include "platform/base/late_library.h"

namespace marrowby::platform::gdi {
namespace {

// Kept for the whole process: the registry's cached font sets are released
// by fontconfig at exit.
LateLibrary<FontconfigFunctions>& Library() {
  static auto* const library = new LateLibrary<FontconfigFunctions>(MARROWBY_FONTCONFIG_SONAME);
  return *library;
}

}  // namespace

const FontconfigFunctions* Fontconfig() {
  static const FontconfigFunctions* const ready = [] {
    const FontconfigFunctions* functions = Library().Get();
    return functions != nullptr && functions->init() == FcTrue ? functions : nullptr;
  }();
  return ready;
}

std::string FontconfigLoadError() {
  std::string error = Library().Error();
  if (error.empty() && Library().Get() != nullptr && Fontconfig() == nullptr) {
    error = "fontconfig could not read its configuration (FcInit failed)";
  }
  return error;
}

}  // namespace marrowby::platform::gdi
