/*
 * Resolves fontconfig's functions on first use through a LateLibrary that binds each symbol and
 * then runs FcInit. The outcome, either the function table or null, is kept in a function-local
 * static for the rest of the process.
 */
#include "platform/gdi/fontconfig_library.h"

#include "platform/base/late_library.h"

namespace marrowby::platform::gdi {
namespace {

// The && chain stops at the first symbol that fails to bind, and FcInit runs only once all have
// bound. Any missing symbol, or FcInit not returning FcTrue, makes the load fail.
bool BindFontconfig(SharedLibrary& lib, FontconfigFunctions& f) {
  return lib.Bind(f.Init, "FcInit") && lib.Bind(f.PatternCreate, "FcPatternCreate") &&
         lib.Bind(f.PatternDestroy, "FcPatternDestroy") && lib.Bind(f.NameParse, "FcNameParse") &&
         lib.Bind(f.PatternAddString, "FcPatternAddString") &&
         lib.Bind(f.PatternAddInteger, "FcPatternAddInteger") &&
         lib.Bind(f.PatternAddDouble, "FcPatternAddDouble") &&
         lib.Bind(f.PatternAddBool, "FcPatternAddBool") &&
         lib.Bind(f.PatternGetString, "FcPatternGetString") &&
         lib.Bind(f.PatternGetInteger, "FcPatternGetInteger") &&
         lib.Bind(f.PatternGetBool, "FcPatternGetBool") &&
         lib.Bind(f.PatternGetCharSet, "FcPatternGetCharSet") &&
         lib.Bind(f.CharSetHasChar, "FcCharSetHasChar") &&
         lib.Bind(f.ObjectSetBuild, "FcObjectSetBuild") &&
         lib.Bind(f.ObjectSetDestroy, "FcObjectSetDestroy") && lib.Bind(f.FontList, "FcFontList") &&
         lib.Bind(f.FontSetDestroy, "FcFontSetDestroy") &&
         lib.Bind(f.ConfigSubstitute, "FcConfigSubstitute") &&
         lib.Bind(f.DefaultSubstitute, "FcDefaultSubstitute") &&
         lib.Bind(f.FontMatch, "FcFontMatch") && lib.Bind(f.FontSort, "FcFontSort") &&
         lib.Bind(f.WeightFromOpenTypeDouble, "FcWeightFromOpenTypeDouble") &&
         f.Init() == FcTrue;
}

}  // namespace

const FontconfigFunctions* Fontconfig() {
  // Kept for the whole process: the registry's cached font sets are
  // released by fontconfig at exit.
  static auto* const library =
      new LateLibrary<FontconfigFunctions>(MARROWBY_FONTCONFIG_SONAME, BindFontconfig);
  // Set once, so a failed load is not retried and every later call returns the same null.
  static const FontconfigFunctions* const ready = library->Get();
  return ready;
}

}  // namespace marrowby::platform::gdi
