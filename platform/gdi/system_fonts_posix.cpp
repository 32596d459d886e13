#include "platform/gdi/system_fonts.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/base/utf.h"
#include "platform/gdi/fontconfig_library.h"

namespace marrowby::platform::gdi {
namespace {

// Only fontconfig makes these, so it is loaded whenever one is released.
struct PatternDeleter {
  void operator()(FcPattern* p) const { Fontconfig()->pattern_destroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { Fontconfig()->font_set_destroy(s); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { Fontconfig()->object_set_destroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSet = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

// `pattern` came from fontconfig, so it is loaded.
std::optional<InstalledFont> FontOf(const FcPattern* pattern) {
  const FontconfigFunctions* fc = Fontconfig();
  FcChar8* file = nullptr;
  int index = 0;
  if (fc->pattern_get_string(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) return {};
  fc->pattern_get_integer(pattern, FC_INDEX, 0, &index);
  return InstalledFont{reinterpret_cast<const char*>(file), long(index)};
}

// fontconfig's choice for the pattern after its substitutions.
Pattern Match(const FontconfigFunctions* fc, FcPattern* pattern) {
  fc->config_substitute(nullptr, pattern, FcMatchPattern);
  fc->default_substitute(pattern);
  FcResult result = FcResultNoMatch;
  return Pattern(fc->font_match(nullptr, pattern, &result));
}

// Installed faces in fontconfig's order of preference for "sans-serif" in
// simplified Chinese, one sorted set per weight and slant, kept for the
// process. Used from the drawing thread only, as the registry is.
const FcFontSet* FallbackOrder(int weight, bool italic) {
  static auto* const orders = new std::map<std::pair<int, bool>, FontSet>;
  const auto key = std::make_pair(weight, italic);
  if (auto it = orders->find(key); it != orders->end()) return it->second.get();
  FontSet sorted;
  if (const FontconfigFunctions* fc = Fontconfig()) {
    Pattern pattern(fc->name_parse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn")));
    if (pattern) {
      // fontconfig sorts by family and language before weight, so the
      // nearest weight of the preferred family comes first.
      fc->pattern_add_double(pattern.get(), FC_WEIGHT, fc->weight_from_open_type_double(weight));
      fc->pattern_add_integer(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      fc->config_substitute(nullptr, pattern.get(), FcMatchPattern);
      fc->default_substitute(pattern.get());
      FcResult result = FcResultNoMatch;
      sorted.reset(fc->font_sort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    }
  }
  return orders->emplace(key, std::move(sorted)).first->second.get();
}

}  // namespace

std::vector<InstalledFont> InstalledFontsNamed(std::u16string_view name, bool fullName) {
  std::vector<InstalledFont> found;
  const FontconfigFunctions* fc = Fontconfig();
  if (!fc) return found;
  const std::string utf8 = Utf16ToUtf8(name);
  Pattern pattern(fc->pattern_create());
  ObjectSet objects(fc->object_set_build(FC_FILE, FC_INDEX, nullptr));
  if (!pattern || !objects) return found;
  fc->pattern_add_string(pattern.get(), fullName ? FC_FULLNAME : FC_FAMILY,
                         reinterpret_cast<const FcChar8*>(utf8.c_str()));
  FontSet set(fc->font_list(nullptr, pattern.get(), objects.get()));
  for (int i = 0; set && i < set->nfont; ++i)
    if (auto font = FontOf(set->fonts[i])) found.push_back(std::move(*font));
  return found;
}

std::optional<InstalledFont> DefaultInstalledFont(bool bold, bool italic) {
  const FontconfigFunctions* fc = Fontconfig();
  if (!fc) return {};
  Pattern pattern(fc->name_parse(reinterpret_cast<const FcChar8*>("sans-serif")));
  if (!pattern) return {};
  fc->pattern_add_integer(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc->pattern_add_integer(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  Pattern match = Match(fc, pattern.get());
  return match ? FontOf(match.get()) : std::nullopt;
}

std::optional<InstalledFont> InstalledFallbackFont(char32_t character, int weight, bool italic) {
  const FcFontSet* order = FallbackOrder(weight, italic);
  if (!order) return {};
  const FontconfigFunctions* fc = Fontconfig();
  for (int i = 0; i < order->nfont; ++i) {
    FcCharSet* charset = nullptr;
    if (fc->pattern_get_char_set(order->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch &&
        fc->char_set_has_char(charset, character))
      return FontOf(order->fonts[i]);
  }
  return {};
}

std::optional<InstalledFont> InstalledColourEmojiFont() {
  const FontconfigFunctions* fc = Fontconfig();
  if (!fc) return {};
  Pattern pattern(fc->name_parse(reinterpret_cast<const FcChar8*>("emoji")));
  if (!pattern) return {};
  fc->pattern_add_bool(pattern.get(), FC_COLOR, FcTrue);
  Pattern match = Match(fc, pattern.get());
  // fontconfig always proposes something; only a colour face will do.
  FcBool colour = FcFalse;
  if (match && fc->pattern_get_bool(match.get(), FC_COLOR, 0, &colour) == FcResultMatch && colour)
    return FontOf(match.get());
  return {};
}

}  // namespace marrowby::platform::gdi
#if defined(__SANITIZE_ADDRESS__)
#define MARROWBY_LSAN_ACTIVE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARROWBY_LSAN_ACTIVE 1
#endif
#endif
#ifdef MARROWBY_LSAN_ACTIVE
// fontconfig 2.14 loses 288 bytes once while parsing its configuration
// files inside FcInit; nothing of ours holds them. Its frames carry no
// symbols, so only the module name can match.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

