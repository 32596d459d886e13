#include "platform/gdi/system_fonts.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/environment.h"
#include "platform/base/utf.h"
#include "platform/gdi/fallback_cache.h"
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
struct StrListDeleter {
  void operator()(FcStrList* s) const { Fontconfig()->str_list_done(s); }
};
using StrList = std::unique_ptr<FcStrList, StrListDeleter>;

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

// Every path fontconfig's answers depend on: the configuration files it
// read and their folders, every font folder, its cache folders, and where a
// user's configuration, fonts and caches would be, present or not.
std::vector<std::string> WatchedPaths() {
  std::vector<std::string> paths;
  const FontconfigFunctions* fc = Fontconfig();
  if (fc) {
    const auto take = [&](FcStrList* list, bool withFolder) {
      StrList owned(list);
      while (FcChar8* entry = owned ? fc->str_list_next(owned.get()) : nullptr) {
        std::string path(reinterpret_cast<const char*>(entry));
        if (withFolder && path.find('/') != std::string::npos)
          paths.push_back(path.substr(0, std::max<std::size_t>(1, path.rfind('/'))));
        paths.push_back(std::move(path));
      }
    };
    take(fc->config_get_config_files(nullptr), true);
    take(fc->config_get_font_dirs(nullptr), false);
    take(fc->config_get_cache_dirs(nullptr), false);
  }
  const std::optional<std::string> home = EnvironmentVariable("HOME");
  const auto xdg = [&](const char* name, const char* underHome) -> std::string {
    if (auto value = EnvironmentVariable(name); value && value->starts_with('/')) return *value;
    return home && home->starts_with('/') ? *home + underHome : std::string();
  };
  if (const std::string config = xdg("XDG_CONFIG_HOME", "/.config"); !config.empty())
    paths.insert(paths.end(), {config + "/fontconfig", config + "/fontconfig/fonts.conf",
                               config + "/fontconfig/conf.d"});
  if (const std::string data = xdg("XDG_DATA_HOME", "/.local/share"); !data.empty())
    paths.push_back(data + "/fonts");
  if (const std::string cache = xdg("XDG_CACHE_HOME", "/.cache"); !cache.empty())
    paths.push_back(cache + "/fontconfig");
  if (home && home->starts_with('/'))
    paths.insert(paths.end(), {*home + "/.fonts", *home + "/.fonts.conf", *home + "/.fonts.conf.d"});
  return paths;
}

// fontconfig's answer for every character of the block: the first face in
// the fallback order whose character set has it, as InstalledFallbackFont
// asked character by character, read here a page of the sets at a time.
std::vector<std::optional<FallbackFaceFile>> BlockAnswers(const FcFontSet* order,
                                                          CodePointBlock block) {
  const FontconfigFunctions* fc = Fontconfig();
  const std::size_t size = std::size_t(block.last - block.first) + 1;
  std::vector<int> owner(size, -1);
  std::size_t left = size;
  for (int i = 0; i < order->nfont && left > 0; ++i) {
    FcCharSet* charset = nullptr;
    if (fc->pattern_get_char_set(order->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch) continue;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    for (FcChar32 base = fc->char_set_first_page(charset, map, &next);
         base != FC_CHARSET_DONE && base <= block.last;
         base = fc->char_set_next_page(charset, map, &next)) {
      if (base + 0xFF < block.first) continue;
      for (FcChar32 word = 0; word < FC_CHARSET_MAP_SIZE; ++word) {
        for (FcChar32 bits = map[word]; bits != 0; bits &= bits - 1) {
          const FcChar32 c = base + word * 32 + FcChar32(__builtin_ctz(bits));
          if (c < block.first || c > block.last || owner[c - block.first] >= 0) continue;
          owner[c - block.first] = i;
          --left;
        }
      }
    }
  }
  std::vector<std::optional<FallbackFaceFile>> faces(size);
  std::map<int, std::optional<FallbackFaceFile>> byOwner;
  for (std::size_t k = 0; k < size; ++k) {
    if (owner[k] < 0) continue;
    auto it = byOwner.find(owner[k]);
    if (it == byOwner.end()) {
      std::optional<FallbackFaceFile> face;
      if (auto font = FontOf(order->fonts[owner[k]])) face = FallbackFaceFile{font->path, font->index};
      it = byOwner.emplace(owner[k], std::move(face)).first;
    }
    faces[k] = it->second;
  }
  return faces;
}

// Kept for the process, read from the user's cache by the first question.
FallbackCache& TheFallbackCache() {
  static auto* const cache = new FallbackCache(FallbackCache::ForThisUser());
  return *cache;
}

std::optional<InstalledFont> Installed(const FallbackFaceFile* face) {
  if (!face) return {};
  return InstalledFont{face->path, face->index};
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
  FallbackCache& cache = TheFallbackCache();
  if (const auto kept = cache.Find(character, weight, italic)) return Installed(*kept);
  const FcFontSet* order = FallbackOrder(weight, italic);
  if (!order) return {};
  const CodePointBlock block = FallbackBlockOf(character);
  const std::vector<std::optional<FallbackFaceFile>> faces = BlockAnswers(order, block);
  cache.Remember(block, weight, italic, faces, WatchedPaths);
  return Installed(faces[character - block.first] ? &*faces[character - block.first] : nullptr);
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

