/*
 * Maps a face name and bold/italic style to a shared face source. It looks first among faces
 * registered from memory, then among installed fonts, then at the installed default. One
 * process-wide Registry holds the private registrations and caches every installed look-up, null
 * results included, so the system is asked about each file, name, style or fallback key only once.
 * AddFontMemResourceEx and AddFontResourceInPlace split font bytes into faces and add them under a
 * new handle. Those two and RemoveFontMemResourceEx bump a generation counter, but the installed
 * caches are never cleared.
 */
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
#include "platform/gdi/system_fonts.h"

namespace marrowby::platform::gdi {
namespace {

using Source = std::shared_ptr<const FaceSource>;

// Lower-cases ASCII letters only, to build cache keys: u"Arial" and u"ARIAL" both become u"arial",
// while a non-ASCII letter stays as it is.
std::u16string Folded(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

// One private registration: the bytes, kept with their owner, and every face found in them, in
// index order.
struct Registration {
  FontBytes bytes;
  std::vector<Source> faces;
};

struct Registry {
  std::map<std::uintptr_t, Registration> registrations;  // in registration order
  // Handles start high and step by 16, and one is spent only when a registration succeeds.
  std::uintptr_t nextHandle = 0x6F000000;
  // Goes up by one for each successful add or remove; the installed-font caches below do not
  // depend on it.
  std::uint64_t generation = 1;

  // Installed faces, opened once per file and index.
  std::map<std::pair<std::string, long>, Source> installed;
  // Installed faces by folded name: [0] by family name, [1] by full name.
  std::map<std::u16string, std::vector<Source>> byName[2];
  std::map<std::pair<bool, bool>, Source> defaults;
  // Keyed by character, clamped weight and italic; a null result is cached too, so a character no
  // installed face has is asked of the system once per style.
  std::map<std::tuple<char32_t, int, bool>, Source> fallbacks;
  // Empty until the first look-up, then holds that result even when it is null, so the system is
  // asked only once.
  std::optional<Source> colourEmoji;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Opens each (path, index) once and keeps whatever FromFile returns, null included, so a file that
// fails to open is not tried again.
Source InstalledFace(Registry& registry, const InstalledFont& font) {
  auto key = std::make_pair(font.path, font.index);
  auto it = registry.installed.find(key);
  if (it == registry.installed.end())
    it = registry.installed.emplace(key, FaceSource::FromFile(key.first, key.second)).first;
  return it->second;
}

// An absent font gives null and leaves the cache untouched.
Source InstalledFace(Registry& registry, const std::optional<InstalledFont>& font) {
  return font ? InstalledFace(registry, *font) : nullptr;
}

// The system's own name matching may be looser (fontconfig ignores blanks
// and merges typographic families), so it only proposes candidates; the
// name table decides.
const std::vector<Source>& InstalledByName(Registry& registry, std::u16string_view name,
                                           bool fullName) {
  // Family-name and full-name results are cached separately, so the same string can give different
  // faces in each.
  auto& cache = registry.byName[fullName ? 1 : 0];
  const std::u16string key = Folded(name);
  // Spellings that differ only in ASCII case share one entry, and names that matched nothing are
  // cached as empty vectors.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::vector<Source> found;
  for (const InstalledFont& font : InstalledFontsNamed(name, fullName)) {
    Source source = InstalledFace(registry, font);
    if (source && (fullName ? source->HasFullName(name) : source->HasFamilyName(name)))
      found.push_back(std::move(source));
  }
  // The returned reference stays valid after later insertions, because std::map never moves its
  // elements.
  return cache.emplace(key, std::move(found)).first->second;
}

// The closest style wins; a wrong slant weighs more than a wrong weight.
Source ChooseStyle(const std::vector<Source>& faces, FaceStyle style) {
  Source best;
  int bestScore = 1 << 30;
  for (const auto& face : faces) {
    // Scores run from 0 to 3. Example: asking for bold italic among Regular (3), Bold (2) and
    // Italic (1) picks Italic. The strict < keeps the first face on a tie, and an empty list gives
    // null.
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
  // Private faces are scanned afresh on each call rather than cached, so an added or removed
  // registration shows at once; earlier handles come first and so win ties.
  for (const auto& [handle, registration] : registry.registrations)
    for (const auto& face : registration.faces)
      if (fullName ? face->HasFullName(name) : face->HasFamilyName(name)) found.push_back(face);
  return ChooseStyle(found, style);
}

Source DefaultFace(Registry& registry, FaceStyle style) {
  const auto key = std::make_pair(style.bold, style.italic);
  if (auto it = registry.defaults.find(key); it != registry.defaults.end()) return it->second;
  Source source = InstalledFace(registry, DefaultInstalledFont(style.bold, style.italic));
  registry.defaults.emplace(key, source);
  return source;
}

}  // namespace

std::shared_ptr<const FaceSource> FindFace(std::u16string_view name, FaceStyle style) {
  Registry& registry = TheRegistry();
  // An empty name goes straight to the default. Otherwise private faces come before installed
  // ones, and a family-name match is taken before any full-name match, even when the full-name
  // face has the closer style.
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
  // Out-of-range weights share cache entries: 0 and -5 both become 1, and 1200 becomes 1000.
  style.weight = std::clamp(style.weight, 1, 1000);
  const auto key = std::make_tuple(character, style.weight, style.italic);
  if (auto it = registry.fallbacks.find(key); it != registry.fallbacks.end()) return it->second;
  Source found = InstalledFace(registry, InstalledFallbackFont(character, style.weight, style.italic));
  registry.fallbacks.emplace(key, found);
  return found;
}

std::shared_ptr<const FaceSource> FindColourEmojiFace() {
  Registry& registry = TheRegistry();
  if (registry.colourEmoji) return *registry.colourEmoji;
  Source found = InstalledFace(registry, InstalledColourEmojiFont());
  registry.colourEmoji = found;
  return found;
}

std::uint64_t FontRegistryGeneration() { return TheRegistry().generation; }

}  // namespace marrowby::platform::gdi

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
  // A file whose count is zero or less is refused as well.
  if (registration.faces.empty()) return nullptr;
  gdi::Registry& registry = gdi::TheRegistry();
  // A handle is taken only after every face has opened, so a failure neither spends a handle nor
  // changes the generation.
  const std::uintptr_t handle = registry.nextHandle;
  registry.nextHandle += 16;
  if (faceCount) *faceCount = DWORD(registration.faces.size());
  registry.registrations.emplace(handle, std::move(registration));
  ++registry.generation;
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

HANDLE AddFontMemResourceEx(const void* data, DWORD size, void* reserved, DWORD* faceCount) {
  // Zeroed first so that every early return reports no faces.
  if (faceCount) *faceCount = 0;
  if (!data || size == 0 || reserved) return nullptr;
  const auto* begin = static_cast<const std::uint8_t*>(data);
  // The caller's buffer is copied. The span views the vector's heap storage, which does not move
  // when the shared_ptr is moved into FontBytes.
  auto copy = std::make_shared<const std::vector<std::uint8_t>>(begin, begin + size);
  const std::span<const std::uint8_t> bytes(*copy);
  return RegisterFaces({std::move(copy), bytes}, faceCount);
}

HANDLE AddFontResourceInPlace(const void* data, DWORD size, DWORD* faceCount) {
  if (faceCount) *faceCount = 0;
  if (!data || size == 0) return nullptr;
  // Makes no copy and sets no owner: the span views the caller's bytes directly.
  return RegisterFaces({nullptr, {static_cast<const std::uint8_t*>(data), size}}, faceCount);
}

BOOL RemoveFontMemResourceEx(HANDLE registration) {
  gdi::Registry& registry = gdi::TheRegistry();
  // An unknown or already removed handle returns 0 and leaves the generation unchanged.
  if (registry.registrations.erase(reinterpret_cast<std::uintptr_t>(registration)) == 0)
    return 0;
  ++registry.generation;
  return 1;
}

std::size_t PrivateFontRegistrationCount() { return gdi::TheRegistry().registrations.size(); }

}  // namespace marrowby::platform
