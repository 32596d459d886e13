#include "platform/gdi/font_registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/utf.h"
#include "platform/gdi/font.h"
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
using Source = std::shared_ptr<const FaceSource>;

std::u16string Folded(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

struct Registration {
  FontBytes bytes;
  std::vector<Source> faces;
};

struct Registry {
  std::map<std::uintptr_t, Registration> registrations;  // in registration order
  std::uintptr_t nextHandle = 0x6F000000;
  std::uint64_t generation = 1;

  // Installed faces, opened once per file and index.
  std::map<std::pair<std::string, long>, Source> installed;
  // Installed faces by folded name: [0] by family name, [1] by full name.
  std::map<std::u16string, std::vector<Source>> byName[2];
  std::map<std::pair<bool, bool>, Source> defaults;
  std::map<std::pair<int, bool>, FontSet> fallbackOrder;
  std::map<std::tuple<char32_t, int, bool>, Source> fallbacks;
  std::optional<Source> colourEmoji;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// `pattern` came from fontconfig, so it is loaded.
Source InstalledFace(Registry& registry, const FcPattern* pattern) {
  const FontconfigFunctions* fc = Fontconfig();
  FcChar8* file = nullptr;
  int index = 0;
  if (fc->pattern_get_string(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) return nullptr;
  fc->pattern_get_integer(pattern, FC_INDEX, 0, &index);
  auto key = std::make_pair(std::string(reinterpret_cast<const char*>(file)), long(index));
  auto it = registry.installed.find(key);
  if (it == registry.installed.end())
    it = registry.installed.emplace(key, FaceSource::FromFile(key.first, key.second)).first;
  return it->second;
}

void AddStyle(const FontconfigFunctions* fc, FcPattern* pattern, FaceStyle style) {
  fc->pattern_add_integer(pattern, FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc->pattern_add_integer(pattern, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
}

// fontconfig's own name matching ignores blanks and merges typographic
// families, so it only proposes candidates; the name table decides.
const std::vector<Source>& InstalledByName(Registry& registry, std::u16string_view name,
                                           bool fullName) {
  auto& cache = registry.byName[fullName ? 1 : 0];
  const std::u16string key = Folded(name);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::vector<Source> found;
  if (const FontconfigFunctions* fc = Fontconfig()) {
    const std::string utf8 = Utf16ToUtf8(name);
    Pattern pattern(fc->pattern_create());
    ObjectSet objects(fc->object_set_build(FC_FILE, FC_INDEX, nullptr));
    if (pattern && objects) {
      fc->pattern_add_string(pattern.get(), fullName ? FC_FULLNAME : FC_FAMILY,
                         reinterpret_cast<const FcChar8*>(utf8.c_str()));
      FontSet set(fc->font_list(nullptr, pattern.get(), objects.get()));
      for (int i = 0; set && i < set->nfont; ++i) {
        Source source = InstalledFace(registry, set->fonts[i]);
        if (source && (fullName ? source->HasFullName(name) : source->HasFamilyName(name)))
          found.push_back(std::move(source));
      }
    }
  }
  return cache.emplace(key, std::move(found)).first->second;
}

// The closest style wins; a wrong slant weighs more than a wrong weight.
Source ChooseStyle(const std::vector<Source>& faces, FaceStyle style) {
  Source best;
  int bestScore = 1 << 30;
  for (const auto& face : faces) {
    const int score = (face->italic != style.italic ? 2 : 0) + (face->bold != style.bold ? 1 : 0);
    if (score < bestScore) {
      best = face;
      bestScore = score;
    }
  }
  return best;
}

Source PrivateByName(const Registry& registry, std::u16string_view name, FaceStyle style,
                     bool fullName) {
  std::vector<Source> found;
  for (const auto& [handle, registration] : registry.registrations)
    for (const auto& face : registration.faces)
      if (fullName ? face->HasFullName(name) : face->HasFamilyName(name)) found.push_back(face);
  return ChooseStyle(found, style);
}

Source DefaultFace(Registry& registry, FaceStyle style) {
  const auto key = std::make_pair(style.bold, style.italic);
  if (auto it = registry.defaults.find(key); it != registry.defaults.end()) return it->second;
  Source source;
  if (const FontconfigFunctions* fc = Fontconfig()) {
    Pattern pattern(fc->name_parse(reinterpret_cast<const FcChar8*>("sans-serif")));
    if (pattern) {
      AddStyle(fc, pattern.get(), style);
      fc->config_substitute(nullptr, pattern.get(), FcMatchPattern);
      fc->default_substitute(pattern.get());
      FcResult result = FcResultNoMatch;
      Pattern match(fc->font_match(nullptr, pattern.get(), &result));
      if (match) source = InstalledFace(registry, match.get());
    }
  }
  registry.defaults.emplace(key, source);
  return source;
}

// Installed faces in fontconfig's order of preference for "sans-serif" in
// simplified Chinese, the locale the system runs in.
const FcFontSet* FallbackOrder(Registry& registry, FallbackStyle style) {
  const auto key = std::make_pair(style.weight, style.italic);
  if (auto it = registry.fallbackOrder.find(key); it != registry.fallbackOrder.end())
    return it->second.get();
  FontSet sorted;
  if (const FontconfigFunctions* fc = Fontconfig()) {
    Pattern pattern(fc->name_parse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn")));
    if (pattern) {
      // fontconfig sorts by family and language before weight, so the
      // nearest weight of the preferred family comes first.
      fc->pattern_add_double(pattern.get(), FC_WEIGHT, fc->weight_from_open_type_double(style.weight));
      fc->pattern_add_integer(pattern.get(), FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      fc->config_substitute(nullptr, pattern.get(), FcMatchPattern);
      fc->default_substitute(pattern.get());
      FcResult result = FcResultNoMatch;
      sorted.reset(fc->font_sort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    }
  }
  return registry.fallbackOrder.emplace(key, std::move(sorted)).first->second.get();
}

}  // namespace

std::shared_ptr<const FaceSource> FindFace(std::u16string_view name, FaceStyle style) {
  Registry& registry = TheRegistry();
  if (!name.empty()) {
    for (bool fullName : {false, true})
      if (Source face = PrivateByName(registry, name, style, fullName)) return face;
    for (bool fullName : {false, true})
      if (Source face = ChooseStyle(InstalledByName(registry, name, fullName), style)) return face;
  }
  return DefaultFace(registry, style);
}

std::shared_ptr<const FaceSource> FindFallbackFace(char32_t character, FallbackStyle style) {
  Registry& registry = TheRegistry();
  style.weight = std::clamp(style.weight, 1, 1000);
  const auto key = std::make_tuple(character, style.weight, style.italic);
  if (auto it = registry.fallbacks.find(key); it != registry.fallbacks.end()) return it->second;
  Source found;
  if (const FcFontSet* order = FallbackOrder(registry, style)) {
    const FontconfigFunctions* fc = Fontconfig();
    for (int i = 0; i < order->nfont && !found; ++i) {
      FcCharSet* charset = nullptr;
      if (fc->pattern_get_char_set(order->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
          !fc->char_set_has_char(charset, character))
        continue;
      found = InstalledFace(registry, order->fonts[i]);
    }
  }
  registry.fallbacks.emplace(key, found);
  return found;
}

std::shared_ptr<const FaceSource> FindColourEmojiFace() {
  Registry& registry = TheRegistry();
  if (registry.colourEmoji) return *registry.colourEmoji;
  Source found;
  if (const FontconfigFunctions* fc = Fontconfig()) {
    Pattern pattern(fc->name_parse(reinterpret_cast<const FcChar8*>("emoji")));
    if (pattern) {
      fc->pattern_add_bool(pattern.get(), FC_COLOR, FcTrue);
      fc->config_substitute(nullptr, pattern.get(), FcMatchPattern);
      fc->default_substitute(pattern.get());
      FcResult result = FcResultNoMatch;
      Pattern match(fc->font_match(nullptr, pattern.get(), &result));
      // fontconfig always proposes something; only a colour face will do.
      FcBool colour = FcFalse;
      if (match && fc->pattern_get_bool(match.get(), FC_COLOR, 0, &colour) == FcResultMatch && colour)
        found = InstalledFace(registry, match.get());
    }
  }
  registry.colourEmoji = found;
  return found;
}

std::uint64_t FontRegistryGeneration() { return TheRegistry().generation; }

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

namespace marrowby::platform {

namespace {

HANDLE RegisterFaces(gdi::FontBytes bytes, DWORD* faceCount) {
  const long count = gdi::CountFaces(bytes.data);
  gdi::Registration registration{bytes, {}};
  for (long i = 0; i < count; ++i) {
    auto face = gdi::FaceSource::FromMemory(bytes, i);
    if (!face) return nullptr;  // one damaged face spoils the file, as for GDI
    registration.faces.push_back(std::move(face));
  }
  if (registration.faces.empty()) return nullptr;
  gdi::Registry& registry = gdi::TheRegistry();
  const std::uintptr_t handle = registry.nextHandle;
  registry.nextHandle += 16;
  if (faceCount) *faceCount = DWORD(registration.faces.size());
  registry.registrations.emplace(handle, std::move(registration));
  ++registry.generation;
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

HANDLE AddFontMemResourceEx(const void* data, DWORD size, void* reserved, DWORD* faceCount) {
  if (faceCount) *faceCount = 0;
  if (!data || size == 0 || reserved) return nullptr;
  const auto* begin = static_cast<const std::uint8_t*>(data);
  auto copy = std::make_shared<const std::vector<std::uint8_t>>(begin, begin + size);
  const std::span<const std::uint8_t> bytes(*copy);
  return RegisterFaces({std::move(copy), bytes}, faceCount);
}

HANDLE AddFontResourceInPlace(const void* data, DWORD size, DWORD* faceCount) {
  if (faceCount) *faceCount = 0;
  if (!data || size == 0) return nullptr;
  return RegisterFaces({nullptr, {static_cast<const std::uint8_t*>(data), size}}, faceCount);
}

BOOL RemoveFontMemResourceEx(HANDLE registration) {
  gdi::Registry& registry = gdi::TheRegistry();
  if (registry.registrations.erase(reinterpret_cast<std::uintptr_t>(registration)) == 0)
    return 0;
  ++registry.generation;
  return 1;
}

std::size_t PrivateFontRegistrationCount() { return gdi::TheRegistry().registrations.size(); }

}  // namespace marrowby::platform
