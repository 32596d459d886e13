#include "platform/gdi/fontconfig_library.h"

#include "platform/base/late_library.h"

namespace marrowby::platform::gdi {
namespace {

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
         // Reading the configuration is most of the cost; it belongs to the
         // load, so that a load in the background does it too.
         f.Init() == FcTrue;
}

// Kept for the whole process: the registry's cached font sets are released
// by fontconfig at exit.
LateLibrary<FontconfigFunctions>& Library() {
  static auto* const library =
      new LateLibrary<FontconfigFunctions>(MARROWBY_FONTCONFIG_SONAME, BindFontconfig);
  return *library;
}

}  // namespace

const FontconfigFunctions* Fontconfig() {
  static const FontconfigFunctions* const ready = Library().Get();
  return ready;
}

void LoadFontconfigInBackground() { Library().LoadInBackground(); }

}  // namespace marrowby::platform::gdi
