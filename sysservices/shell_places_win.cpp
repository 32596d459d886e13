/*
 * Places launchers as shell links in the Windows shell folders, joined with '\\'. Names go through
 * IsSingleLevelName, and PlacePath and Compose build each path in a zero-filled 261-character
 * buffer. Only then is CreateShellLink, DeleteShellItem, CreateDirectoryChain or
 * DeleteDirectoryTree called. The autostart functions only check their arguments, and
 * GetAutostartEntryPath always fails.
 */
#include "sysservices/shell_places.h"

#include <array>
#include <string_view>

#include "sysservices/file_operations.h"
#include "sysservices/shell_link.h"
#include "sysservices/special_folder.h"

namespace marrowby {
namespace {

using PathBuffer = std::array<char16_t, kShellPathCapacity>;

// Our header's folder ids, spelled as numbers: the shell's header is not
// included here, but special_folder.h's names would clash with it elsewhere.
constexpr int kDesktop = 0x19;
constexpr int kStartMenu = 0x16;
constexpr int kAppData = 0x1A;
constexpr int kPrograms = 0x17;

// Backslashes on both sides, so the quick-launch calls pass no separator of their own.
constexpr std::u16string_view kQuickLaunch = u"\\Microsoft\\Internet Explorer\\Quick Launch\\";
constexpr std::u16string_view kLink = u".lnk";

bool Compose(PathBuffer& out, std::initializer_list<std::u16string_view> parts) {
  out.fill(0);
  std::size_t used = 0;
  for (std::u16string_view part : parts) {
    // Same bound as the other placements: at most 260 characters, leaving room for the terminator.
    if (part.size() > kShellPathCapacity - 1 - used) return false;
    part.copy(out.data() + used, part.size());
    used += part.size();
  }
  return true;
}

// <special folder><middle><name><suffix>
bool PlacePath(PathBuffer& out, int folderId, std::u16string_view middle, const char16_t* name,
               std::u16string_view suffix) {
  // The null check is made here for every caller, so the public functions below pass names through
  // unchecked.
  if (name == nullptr || !IsSingleLevelName(name)) return false;
  PathBuffer folder{};
  if (!GetSpecialFolder(folder.data(), folderId)) return false;
  return Compose(out, {folder.data(), middle, name, suffix});
}

bool CreatePlacedLink(int folderId, std::u16string_view middle, const char16_t* targetPath,
                      const char16_t* linkName, std::uint8_t hotkeyKey) {
  // linkName's null check is left to PlacePath.
  if (targetPath == nullptr) return false;
  PathBuffer link;
  return PlacePath(link, folderId, middle, linkName, kLink) &&
         CreateShellLink(targetPath, link.data(), hotkeyKey);
}

bool DeletePlacedLink(int folderId, std::u16string_view middle, const char16_t* linkName) {
  PathBuffer link;  // zero-filled: the shell's list ends with two NULs
  return PlacePath(link, folderId, middle, linkName, kLink) && DeleteShellItem(link.data());
}

}  // namespace

bool CreateDesktopLink(const char16_t* targetPath, const char16_t* linkName,
                       std::uint8_t hotkeyKey) {
  return CreatePlacedLink(kDesktop, u"\\", targetPath, linkName, hotkeyKey);
}

bool CreateStartMenuLink(const char16_t* targetPath, const char16_t* linkName,
                         std::uint8_t hotkeyKey) {
  return CreatePlacedLink(kStartMenu, u"\\", targetPath, linkName, hotkeyKey);
}

bool CreateQuickLaunchLink(const char16_t* targetPath, const char16_t* linkName,
                           std::uint8_t hotkeyKey) {
  // Under application data, per user, rather than an all-users folder.
  return CreatePlacedLink(kAppData, kQuickLaunch, targetPath, linkName, hotkeyKey);
}

bool CreateProgramsFolder(const char16_t* folderName, char16_t* outPath) {
  PathBuffer folder;
  // A failed placement or directory chain returns before outPath is touched.
  if (!PlacePath(folder, kPrograms, u"\\", folderName, u"") ||
      !CreateDirectoryChain(folder.data(), u'\\')) {
    return false;
  }
  // Copies all 261 characters, including the zero tail.
  if (outPath != nullptr) std::copy(folder.begin(), folder.end(), outPath);
  return true;
}

bool CreateLinkInFolder(const char16_t* targetPath, const char16_t* folder,
                        const char16_t* linkName, std::uint8_t hotkeyKey) {
  if (targetPath == nullptr || folder == nullptr || linkName == nullptr) return false;
  // Only the link name is checked; folder is used as given and may hold several levels.
  if (!IsSingleLevelName(linkName)) return false;
  PathBuffer link;
  return Compose(link, {folder, u"\\", linkName, kLink}) &&
         CreateShellLink(targetPath, link.data(), hotkeyKey);
}

bool DeleteDesktopLink(const char16_t* linkName) {
  return DeletePlacedLink(kDesktop, u"\\", linkName);
}

bool DeleteStartMenuLink(const char16_t* linkName) {
  return DeletePlacedLink(kStartMenu, u"\\", linkName);
}

bool DeleteQuickLaunchLink(const char16_t* linkName) {
  return DeletePlacedLink(kAppData, kQuickLaunch, linkName);
}

bool DeleteProgramsFolder(const char16_t* folderName) {
  PathBuffer folder;
  return PlacePath(folder, kPrograms, u"\\", folderName, u"") &&
         DeleteDirectoryTree(folder.data());
}

// The Run value written through product_registry.h is Windows' whole
// autostart entry.
bool CreateAutostartEntry(const char16_t* targetPath, const char16_t* entryName,
                          const char16_t* displayName) {
  // Succeeds for any non-null arguments without touching the disk.
  return targetPath != nullptr && entryName != nullptr && displayName != nullptr;
}

bool DeleteAutostartEntry(const char16_t* entryName) { return entryName != nullptr; }

// Any non-null name counts as present; no Run value is looked up.
bool HasAutostartEntry(const char16_t* entryName) { return entryName != nullptr; }

// Always false, so callers never get a path for an autostart entry here.
bool GetAutostartEntryPath(const char16_t*, char16_t*) { return false; }

const char* LauncherSuffix() { return ".lnk"; }

bool MakesQuickLaunchLinks() { return true; }

}  // namespace marrowby
