/*
 * Places launchers as shell links under special folders, joining paths with '/'. Each public call
 * first checks its name with IsPlainName, then builds the full path in a fixed 261-character
 * buffer through PlacePath and Compose. Only then does it call CreateShellLink, DeleteShellItem,
 * CreateDirectoryChain or DeleteDirectoryTree. A path that would pass 260 characters makes the
 * call fail before any of those is reached.
 */
#include "sysservices/shell_places.h"

#include <array>
#include <string>
#include <string_view>

#include "sysservices/file_operations.h"
#include "sysservices/shell_link.h"
#include "sysservices/special_folder.h"

namespace marrowby {
namespace {

using PathBuffer = std::array<char16_t, kShellPathCapacity>;

constexpr std::u16string_view kQuickLaunch = u"/Microsoft/Internet Explorer/Quick Launch/";

// Refuses an empty name, '.', '..' and any name holding '/', so a name stays one level inside its
// folder.
bool IsPlainName(std::u16string_view name) {
  return !name.empty() && name.find(u'/') == std::u16string_view::npos && name != u"." &&
         name != u"..";
}

// Joins the parts into a zero-filled buffer; false when they do not fit.
bool Compose(PathBuffer& out, std::initializer_list<std::u16string_view> parts) {
  // Zero-filling first leaves a terminator after the last part without writing one.
  out.fill(0);
  std::size_t used = 0;
  for (std::u16string_view part : parts) {
    // Written against the room left so it cannot wrap. With a 250-character folder, '/' and
    // '.lnk', a 5-character name fits (250+1+5+4 = 260), but a 6-character one leaves room 3 for
    // '.lnk' and fails.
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
  // The folder buffer starts zeroed, and its data() view stops at the first NUL, so only the
  // folder's own characters are joined.
  if (!GetSpecialFolder(folder.data(), folderId)) return false;
  return Compose(out, {folder.data(), middle, name, suffix});
}

bool CreatePlacedLink(int folderId, std::u16string_view middle, const char16_t* targetPath,
                      const char16_t* linkName, std::uint8_t hotkeyKey) {
  if (targetPath == nullptr || linkName == nullptr) return false;
  PathBuffer link;
  return PlacePath(link, folderId, middle, linkName, u".lnk") &&
         CreateShellLink(targetPath, link.data(), hotkeyKey);
}

bool DeletePlacedLink(int folderId, std::u16string_view middle, const char16_t* linkName) {
  if (linkName == nullptr) return false;
  PathBuffer link;
  return PlacePath(link, folderId, middle, linkName, u".lnk") && DeleteShellItem(link.data());
}

}  // namespace

bool CreateDesktopLink(const char16_t* targetPath, const char16_t* linkName,
                       std::uint8_t hotkeyKey) {
  return CreatePlacedLink(CSIDL_COMMON_DESKTOPDIRECTORY, u"/", targetPath, linkName, hotkeyKey);
}

bool CreateStartMenuLink(const char16_t* targetPath, const char16_t* linkName,
                         std::uint8_t hotkeyKey) {
  return CreatePlacedLink(CSIDL_COMMON_STARTMENU, u"/", targetPath, linkName, hotkeyKey);
}

bool CreateQuickLaunchLink(const char16_t* targetPath, const char16_t* linkName,
                           std::uint8_t hotkeyKey) {
  // Under application data rather than an all-users folder; kQuickLaunch carries the separators on
  // both sides of its levels.
  return CreatePlacedLink(CSIDL_APPDATA, kQuickLaunch, targetPath, linkName, hotkeyKey);
}

bool CreateProgramsFolder(const char16_t* folderName, char16_t* outPath) {
  if (folderName == nullptr) return false;
  PathBuffer folder;
  if (!PlacePath(folder, CSIDL_COMMON_PROGRAMS, u"/", folderName, u"")) return false;
  if (!CreateDirectoryChain(folder.data(), u'/')) return false;
  // Copies all 261 characters, terminator and zero tail included, so outPath needs
  // kShellPathCapacity room.
  if (outPath != nullptr) std::copy(folder.begin(), folder.end(), outPath);
  return true;
}

bool CreateLinkInFolder(const char16_t* targetPath, const char16_t* folder,
                        const char16_t* linkName, std::uint8_t hotkeyKey) {
  if (targetPath == nullptr || folder == nullptr || linkName == nullptr) return false;
  // The folder is used as given; only the link name is held to one level.
  if (!IsPlainName(linkName)) return false;
  PathBuffer link;
  return Compose(link, {folder, u"/", linkName, u".lnk"}) &&
         CreateShellLink(targetPath, link.data(), hotkeyKey);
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

}  // namespace marrowby
