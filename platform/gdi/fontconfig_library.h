#pragma once
// fontconfig, loaded by the first look-up among installed fonts rather than
// at start-up: a card in the embedded faces never asks it anything, and
// fontconfig (with expat behind it) costs every process page faults and
// relocations to map. Once loaded it stays for the rest of the process
// (platform/base/late_library.h).
#include <fontconfig/fontconfig.h>

#include <string>

namespace marrowby::platform::gdi {

// The part of fontconfig that the font registry calls.
struct FontconfigFunctions {
  decltype(&FcInit) init = nullptr;
  decltype(&FcPatternCreate) pattern_create = nullptr;
  decltype(&FcPatternDestroy) pattern_destroy = nullptr;
  decltype(&FcNameParse) name_parse = nullptr;
  decltype(&FcPatternAddString) pattern_add_string = nullptr;
  decltype(&FcPatternAddInteger) pattern_add_integer = nullptr;
  decltype(&FcPatternAddDouble) pattern_add_double = nullptr;
  decltype(&FcPatternAddBool) pattern_add_bool = nullptr;
  decltype(&FcPatternGetString) pattern_get_string = nullptr;
  decltype(&FcPatternGetInteger) pattern_get_integer = nullptr;
  decltype(&FcPatternGetBool) pattern_get_bool = nullptr;
  decltype(&FcPatternGetCharSet) pattern_get_char_set = nullptr;
  decltype(&FcCharSetHasChar) char_set_has_char = nullptr;
  decltype(&FcObjectSetBuild) object_set_build = nullptr;
  decltype(&FcObjectSetDestroy) object_set_destroy = nullptr;
  decltype(&FcFontList) font_list = nullptr;
  decltype(&FcFontSetDestroy) font_set_destroy = nullptr;
  decltype(&FcConfigSubstitute) config_substitute = nullptr;
  decltype(&FcDefaultSubstitute) default_substitute = nullptr;
  decltype(&FcFontMatch) font_match = nullptr;
  decltype(&FcFontSort) font_sort = nullptr;
  decltype(&FcWeightFromOpenTypeDouble) weight_from_open_type_double = nullptr;
  decltype(&FcCharSetFirstPage) char_set_first_page = nullptr;
  decltype(&FcCharSetNextPage) char_set_next_page = nullptr;
  decltype(&FcConfigGetConfigFiles) config_get_config_files = nullptr;
  decltype(&FcConfigGetFontDirs) config_get_font_dirs = nullptr;
  decltype(&FcConfigGetCacheDirs) config_get_cache_dirs = nullptr;
  decltype(&FcStrListNext) str_list_next = nullptr;
  decltype(&FcStrListDone) str_list_done = nullptr;

  template <class Bind>
  bool BindAll(Bind&& bind) {
    return bind(init, "FcInit") &&
           bind(pattern_create, "FcPatternCreate") &&
           bind(pattern_destroy, "FcPatternDestroy") &&
           bind(name_parse, "FcNameParse") &&
           bind(pattern_add_string, "FcPatternAddString") &&
           bind(pattern_add_integer, "FcPatternAddInteger") &&
           bind(pattern_add_double, "FcPatternAddDouble") &&
           bind(pattern_add_bool, "FcPatternAddBool") &&
           bind(pattern_get_string, "FcPatternGetString") &&
           bind(pattern_get_integer, "FcPatternGetInteger") &&
           bind(pattern_get_bool, "FcPatternGetBool") &&
           bind(pattern_get_char_set, "FcPatternGetCharSet") &&
           bind(char_set_has_char, "FcCharSetHasChar") &&
           bind(object_set_build, "FcObjectSetBuild") &&
           bind(object_set_destroy, "FcObjectSetDestroy") &&
           bind(font_list, "FcFontList") &&
           bind(font_set_destroy, "FcFontSetDestroy") &&
           bind(config_substitute, "FcConfigSubstitute") &&
           bind(default_substitute, "FcDefaultSubstitute") &&
           bind(font_match, "FcFontMatch") &&
           bind(font_sort, "FcFontSort") &&
           bind(weight_from_open_type_double, "FcWeightFromOpenTypeDouble") &&
           bind(char_set_first_page, "FcCharSetFirstPage") &&
           bind(char_set_next_page, "FcCharSetNextPage") &&
           bind(config_get_config_files, "FcConfigGetConfigFiles") &&
           bind(config_get_font_dirs, "FcConfigGetFontDirs") &&
           bind(config_get_cache_dirs, "FcConfigGetCacheDirs") &&
           bind(str_list_next, "FcStrListNext") &&
           bind(str_list_done, "FcStrListDone");
  }
};

// fontconfig's functions, initialised (FcInit); the first call loads the
// library. Null when it cannot be loaded, lacks one of them or fails to
// initialise, and then for the rest of the process: the registry then finds
// no installed font, as on a system that has none.
const FontconfigFunctions* Fontconfig();

// Why Fontconfig() gave null (the loader's message, naming the library); empty
// when it did not or has not been called, so asking never loads anything.
std::string FontconfigLoadError();

}  // namespace marrowby::platform::gdi
