#include "platform/gdi/system_fonts.h"

#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "platform/base/utf.h"
#include "platform/gdi/font_face.h"

// Windows keeps its fonts in the Fonts folder (%WINDIR%\Fonts, and since
// Windows 10 a per-user one) and lists them in the registry under
// SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts. Every face of those
// files is read once, at the first look-up, into a catalogue of the facts
// choosing needs; a face is opened again only to test a character or when
// chosen. The choices follow what fontconfig chooses on Linux for the same
// files: sans-serif in Simplified Chinese, so a Han character goes to the
// face naming its family in Chinese (PRC), proportional before monospaced,
// nearest the weight.

namespace marrowby::platform::gdi {
namespace {

constexpr wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

struct CatalogueFace {
  InstalledFont font;
  std::vector<std::u16string> familyNames;
  std::vector<std::u16string> fullNames;
  bool bold = false;
  bool italic = false;
  int weight = 400;
  bool fixedPitch = false;
  bool simplifiedChinese = false;
  bool colourBitmaps = false;
};

std::u16string Wide(const wchar_t* text) { return std::u16string(reinterpret_cast<const char16_t*>(text)); }

std::u16string Folded(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

bool IsFontFile(std::u16string_view name) {
  if (name.size() < 4) return false;
  const std::u16string ext = Folded(name.substr(name.size() - 4));
  return ext == u".ttf" || ext == u".ttc" || ext == u".otf" || ext == u".otc";
}

bool IsAbsolute(std::u16string_view path) {
  return (path.size() > 2 && path[1] == u':') || (path.size() > 1 && path[0] == u'\\');
}

std::u16string WindowsFontsFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return Wide(buffer) + u"\\Fonts";
}

std::u16string UserFontsFolder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (!local || !*local) return {};
  return Wide(local) + u"\\Microsoft\\Windows\\Fonts";
}

// The files a registry list names: values of the Fonts key, each a file
// name in `folder` or a whole path.
void AddRegistryList(HKEY root, const std::u16string& folder, std::vector<std::u16string>& files) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kFontsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD nameLength = 512;
    wchar_t data[1024];
    DWORD dataSize = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status = RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    data[dataSize / sizeof(wchar_t)] = L'\0';
    const std::u16string file = Wide(data);
    if (!IsFontFile(file)) continue;
    files.push_back(IsAbsolute(file) || folder.empty() ? file : folder + u"\\" + file);
  }
  RegCloseKey(key);
}

void AddFolder(const std::u16string& folder, std::vector<std::u16string>& files) {
  if (folder.empty()) return;
  WIN32_FIND_DATAW entry;
  const std::u16string pattern = folder + u"\\*";
  HANDLE find = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.c_str()), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::u16string name = Wide(entry.cFileName);
    if (IsFontFile(name)) files.push_back(folder + u"\\" + name);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

// Every installed font file once, in a fixed order: the registry's lists,
// then what the folders hold besides.
std::vector<std::string> InstalledFiles() {
  const std::u16string system = WindowsFontsFolder();
  const std::u16string user = UserFontsFolder();
  std::vector<std::u16string> files;
  AddRegistryList(HKEY_LOCAL_MACHINE, system, files);
  AddRegistryList(HKEY_CURRENT_USER, user, files);
  AddFolder(system, files);
  AddFolder(user, files);
  std::vector<std::string> out;
  std::set<std::u16string> seen;
  for (const auto& file : files)
    if (seen.insert(Folded(file)).second) out.push_back(Utf16ToUtf8(file));
  return out;
}

std::vector<CatalogueFace> ReadCatalogue() {
  std::vector<CatalogueFace> catalogue;
  for (const std::string& path : InstalledFiles()) {
    long count = 1;
    for (long index = 0; index < count; ++index) {
      auto source = FaceSource::FromFile(path, index);
      if (!source) break;
      count = source->face()->num_faces;
      catalogue.push_back({{path, index}, source->familyNames(), source->fullNames(),
                           source->bold, source->italic, source->weightClass,
                           source->fixedPitch, source->simplifiedChineseFamily,
                           source->colourBitmaps});
    }
  }
  return catalogue;
}

// Read once, at the first look-up, from the drawing thread (as the registry
// is used); kept for the process.
const std::vector<CatalogueFace>& Catalogue() {
  static const auto* const catalogue = new std::vector<CatalogueFace>(ReadCatalogue());
  return *catalogue;
}

bool AnyNameIs(const std::vector<std::u16string>& names, std::u16string_view wanted) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::u16string& name) { return SameFaceName(name, wanted); });
}

bool HasCharacter(const InstalledFont& font, char32_t character) {
  auto source = FaceSource::FromFile(font.path, font.index);
  return source && FT_Get_Char_Index(source->face(), character) != 0;
}

// The catalogue in the order fallback text prefers for the weight and slant.
const std::vector<const CatalogueFace*>& FallbackOrder(int weight, bool italic) {
  static auto* const orders = new std::map<std::pair<int, bool>, std::vector<const CatalogueFace*>>;
  const auto key = std::make_pair(weight, italic);
  if (auto it = orders->find(key); it != orders->end()) return it->second;
  std::vector<const CatalogueFace*> order;
  for (const auto& face : Catalogue())
    if (!face.colourBitmaps) order.push_back(&face);
  auto rank = [&](const CatalogueFace* face) {
    return std::make_tuple(!face->simplifiedChinese, face->fixedPitch, face->italic != italic,
                           std::abs(face->weight - weight));
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](const CatalogueFace* a, const CatalogueFace* b) { return rank(a) < rank(b); });
  return orders->emplace(key, std::move(order)).first->second;
}

}  // namespace

std::vector<InstalledFont> InstalledFontsNamed(std::u16string_view name, bool fullName) {
  std::vector<InstalledFont> found;
  for (const auto& face : Catalogue())
    if (AnyNameIs(fullName ? face.fullNames : face.familyNames, name)) found.push_back(face.font);
  return found;
}

std::optional<InstalledFont> DefaultInstalledFont(bool bold, bool italic) {
  // The sans-serif families fontconfig prefers on Linux, then Windows' own.
  static constexpr std::u16string_view kFamilies[] = {
      u"Noto Sans", u"DejaVu Sans", u"Arial", u"Segoe UI", u"Tahoma", u"Microsoft Sans Serif"};
  const CatalogueFace* best = nullptr;
  int bestScore = 1 << 30;
  for (const auto& face : Catalogue()) {
    if (face.colourBitmaps) continue;
    int family = int(std::size(kFamilies));
    for (int i = 0; i < int(std::size(kFamilies)); ++i)
      if (AnyNameIs(face.familyNames, kFamilies[i])) {
        family = i;
        break;
      }
    const int score = family * 16 + (face.fixedPitch ? 8 : 0) + (face.italic != italic ? 2 : 0) +
                      (face.bold != bold ? 1 : 0);
    if (score < bestScore) {
      best = &face;
      bestScore = score;
    }
  }
  if (!best) return {};
  return best->font;
}

std::optional<InstalledFont> InstalledFallbackFont(char32_t character, int weight, bool italic) {
  for (const CatalogueFace* face : FallbackOrder(weight, italic))
    if (HasCharacter(face->font, character)) return face->font;
  return {};
}

std::optional<InstalledFont> InstalledColourEmojiFont() {
  const CatalogueFace* best = nullptr;
  for (const auto& face : Catalogue()) {
    if (!face.colourBitmaps) continue;
    if (AnyNameIs(face.familyNames, u"Noto Color Emoji")) return face.font;
    if (!best) best = &face;
  }
  if (!best) return {};
  return best->font;
}

}  // namespace marrowby::platform::gdi
