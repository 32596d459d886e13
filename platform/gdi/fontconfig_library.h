#pragma once
// fontconfig, loaded by the first look-up among installed fonts rather than
// at start-up: a card in the embedded faces never asks it anything, and
// fontconfig (with expat behind it) costs every process page faults and
// relocations to map. Once loaded it stays for the rest of the process
// (platform/base/late_library.h).
#include <fontconfig/fontconfig.h>

namespace marrowby::platform::gdi {

// The part of fontconfig that the font registry calls.
struct FontconfigFunctions {
  decltype(&FcInit) Init = nullptr;
  decltype(&FcPatternCreate) PatternCreate = nullptr;
  decltype(&FcPatternDestroy) PatternDestroy = nullptr;
  decltype(&FcNameParse) NameParse = nullptr;
  decltype(&FcPatternAddString) PatternAddString = nullptr;
  decltype(&FcPatternAddInteger) PatternAddInteger = nullptr;
  decltype(&FcPatternAddDouble) PatternAddDouble = nullptr;
  decltype(&FcPatternAddBool) PatternAddBool = nullptr;
  decltype(&FcPatternGetString) PatternGetString = nullptr;
  decltype(&FcPatternGetInteger) PatternGetInteger = nullptr;
  decltype(&FcPatternGetBool) PatternGetBool = nullptr;
  decltype(&FcPatternGetCharSet) PatternGetCharSet = nullptr;
  decltype(&FcCharSetHasChar) CharSetHasChar = nullptr;
  decltype(&FcObjectSetBuild) ObjectSetBuild = nullptr;
  decltype(&FcObjectSetDestroy) ObjectSetDestroy = nullptr;
  decltype(&FcFontList) FontList = nullptr;
  decltype(&FcFontSetDestroy) FontSetDestroy = nullptr;
  decltype(&FcConfigSubstitute) ConfigSubstitute = nullptr;
  decltype(&FcDefaultSubstitute) DefaultSubstitute = nullptr;
  decltype(&FcFontMatch) FontMatch = nullptr;
  decltype(&FcFontSort) FontSort = nullptr;
  decltype(&FcWeightFromOpenTypeDouble) WeightFromOpenTypeDouble = nullptr;
};

// fontconfig's functions, initialised (FcInit); the first call loads the
// library. Null when it cannot be loaded, lacks one of them or fails to
// initialise, and then for the rest of the process: the registry then finds
// no installed font, as on a system that has none.
const FontconfigFunctions* Fontconfig();

}  // namespace marrowby::platform::gdi
