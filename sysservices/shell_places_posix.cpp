/*
 * Places launchers as XDG desktop entries rather than shell links, under the same special folders
 * and with '/' separators. IsPlainName checks each name, and PlacePath joins special folder,
 * middle, name and suffix into a 261-character buffer. CreateDesktopEntry then writes the file.
 * Deleting looks for both a .desktop entry and an older .lnk of the same name. Autostart entries
 * sit in an autostart folder under application data, which MakeFolders creates with mode 0700 when
 * missing. Hot keys are accepted and dropped.
 */
#include "sysservices/shell_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "platform/base/utf.h"
#include "sysservices/desktop_entry.h"
#include "sysservices/file_operations.h"
#include "sysservices/special_folder.h"

namespace marrowby {
namespace {

using PathBuffer = std::array<char16_t, kShellPathCapacity>;

constexpr std::u16string_view kQuickLaunch = u"/Microsoft/Internet Explorer/Quick Launch/";
constexpr std::u16string_view kAutostart = u"/autostart/";
constexpr std::u16string_view kEntry = u".desktop";
constexpr std::u16string_view kOldLink = u".lnk";  // what an earlier version placed

bool IsPlainName(std::u16string_view name) {
  return !name.empty() && name.find(u'/') == std::u16string_view::npos && name != u"." &&
         name != u"..";
}

// Joins the parts into a zero-filled buffer; false when they do not fit.
bool Compose(PathBuffer& out, std::initializer_list<std::u16string_view> parts) {
  out.fill(0);
  std::size_t used = 0;
  for (std::u16string_view part : parts) {
    if (part.size() > kShellPathCapacity - 1 - used) return false;
    part.copy(out.data() + used, part.size());
    used += part.size();
  }
  return true;
}

// <special folder><middle><name><suffix>
bool PlacePath(PathBuffer& out, int folderId, std::u16string_view middle, const char16_t* name,
               std::u16string_view suffix) {
  if (!IsPlainName(name)) return false;
  PathBuffer folder{};
  if (!GetSpecialFolder(folder.data(), folderId)) return false;
  return Compose(out, {folder.data(), middle, name, suffix});
}

bool CreatePlacedLink(int folderId, std::u16string_view middle, const char16_t* targetPath,
                      const char16_t* linkName, bool executable) {
  if (targetPath == nullptr || linkName == nullptr) return false;
  PathBuffer entry;
  // The entry's shown name is the link name itself; executable is passed through unchanged.
  return PlacePath(entry, folderId, middle, linkName, kEntry) &&
         CreateDesktopEntry(targetPath, entry.data(), linkName, executable);
}

// lstat does not follow links, so a dangling symlink still counts as present and is removed rather
// than skipped.
bool Exists(const PathBuffer& path) {
  struct stat st;
  return lstat(platform::Utf16ToUtf8(path.data()).c_str(), &st) == 0;
}

// The entry, and a shell link of the same name that an earlier version
// left: true when either was there and is gone.
bool DeletePlacedLink(int folderId, std::u16string_view middle, const char16_t* linkName) {
  if (linkName == nullptr) return false;
  bool deleted = false;
  // A placement failure returns false at once. Since '.lnk' is shorter than '.desktop', a name
  // whose entry path fits always has an old-link path that fits too.
  for (const std::u16string_view suffix : {kEntry, kOldLink}) {
    PathBuffer path;
    if (!PlacePath(path, folderId, middle, linkName, suffix)) return false;
    // DeleteShellItem comes before the ||, so the second file is still deleted after the first
    // succeeded. A name with only an old .lnk returns true; one with neither file returns false.
    if (Exists(path)) deleted = DeleteShellItem(path.data()) || deleted;
  }
  return deleted;
}

// mkdir -p with mode 0700, as the base-directory rules ask of a program
// that makes a missing folder of theirs.
bool MakeFolders(const std::string& folder) {
  // Walks each '/' and then the end. For '/home/u/.config/autostart' it makes '/home', '/home/u',
  // '/home/u/.config' and then the full path; starting at 1 skips the root '/'.
  for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') continue;
    // EEXIST is also what a plain file of that name gives, which is why the last step checks that
    // the full path is a directory.
    if (mkdir(folder.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// A hot key is a shell link's; a desktop entry has none (desktops bind
// keys in their own settings), so the key is not kept.
bool CreateDesktopLink(const char16_t* targetPath, const char16_t* linkName,
                       std::uint8_t /*hotkeyKey*/) {
  // Only desktop entries are made executable; start-menu, folder and autostart entries are not.
  return CreatePlacedLink(CSIDL_COMMON_DESKTOPDIRECTORY, u"/", targetPath, linkName, true);
}

bool CreateStartMenuLink(const char16_t* targetPath, const char16_t* linkName,
                         std::uint8_t /*hotkeyKey*/) {
  return CreatePlacedLink(CSIDL_COMMON_STARTMENU, u"/", targetPath, linkName, false);
}

bool CreateQuickLaunchLink(const char16_t* targetPath, const char16_t* linkName,
                           std::uint8_t /*hotkeyKey*/) {
  // Nothing to make: no Linux desktop has a quick-launch bar. The
  // arguments are still held to the rules every placement keeps.
  if (targetPath == nullptr || linkName == nullptr) return false;
  PathBuffer unused;
  // Returns only whether the quick-launch path could be placed; nothing is written.
  return PlacePath(unused, CSIDL_APPDATA, kQuickLaunch, linkName, kEntry);
}

bool CreateProgramsFolder(const char16_t* folderName, char16_t* outPath) {
  if (folderName == nullptr) return false;
  PathBuffer folder;
  if (!PlacePath(folder, CSIDL_COMMON_PROGRAMS, u"/", folderName, u"")) return false;
  if (!CreateDirectoryChain(folder.data(), u'/')) return false;
  if (outPath != nullptr) std::copy(folder.begin(), folder.end(), outPath);
  return true;
}

bool CreateLinkInFolder(const char16_t* targetPath, const char16_t* folder,
                        const char16_t* linkName, std::uint8_t /*hotkeyKey*/) {
  if (targetPath == nullptr || folder == nullptr || linkName == nullptr) return false;
  if (!IsPlainName(linkName)) return false;
  PathBuffer entry;
  // Written non-executable; the folder itself is not held to one level.
  return Compose(entry, {folder, u"/", linkName, kEntry}) &&
         CreateDesktopEntry(targetPath, entry.data(), linkName, false);
}

bool DeleteDesktopLink(const char16_t* linkName) {
  return DeletePlacedLink(CSIDL_COMMON_DESKTOPDIRECTORY, u"/", linkName);
}

bool DeleteStartMenuLink(const char16_t* linkName) {
  return DeletePlacedLink(CSIDL_COMMON_STARTMENU, u"/", linkName);
}

bool DeleteQuickLaunchLink(const char16_t* linkName) {
  return DeletePlacedLink(CSIDL_APPDATA, kQuickLaunch, linkName);
}

bool DeleteProgramsFolder(const char16_t* folderName) {
  if (folderName == nullptr) return false;
  PathBuffer folder;
  return PlacePath(folder, CSIDL_COMMON_PROGRAMS, u"/", folderName, u"") &&
         DeleteDirectoryTree(folder.data());
}

bool GetAutostartEntryPath(const char16_t* entryName, char16_t* outPath) {
  if (entryName == nullptr || outPath == nullptr) return false;
  PathBuffer entry;
  if (!PlacePath(entry, CSIDL_APPDATA, kAutostart, entryName, kEntry)) return false;
  // Copies the full 261 characters, zero tail included.
  std::copy(entry.begin(), entry.end(), outPath);
  return true;
}

bool CreateAutostartEntry(const char16_t* targetPath, const char16_t* entryName,
                          const char16_t* displayName) {
  // entryName's null check is made inside GetAutostartEntryPath.
  if (targetPath == nullptr || displayName == nullptr) return false;
  PathBuffer entry;
  if (!GetAutostartEntryPath(entryName, entry.data())) return false;
  std::string folder = platform::Utf16ToUtf8(entry.data());
  // Cuts at the last '/', leaving the folder: '<appdata>/autostart/app.desktop' becomes
  // '<appdata>/autostart'.
  folder.erase(folder.rfind('/'));
  return MakeFolders(folder) && CreateDesktopEntry(targetPath, entry.data(), displayName, false);
}

bool DeleteAutostartEntry(const char16_t* entryName) {
  PathBuffer entry;
  if (!GetAutostartEntryPath(entryName, entry.data())) return false;
  // A refused name still fails here, unlike a file that is simply missing.
  return !Exists(entry) || DeleteShellItem(entry.data());
}

bool HasAutostartEntry(const char16_t* entryName) {
  PathBuffer entry;
  return GetAutostartEntryPath(entryName, entry.data()) && Exists(entry);
}

const char* LauncherSuffix() { return ".desktop"; }

bool MakesQuickLaunchLinks() { return false; }

}  // namespace marrowby
