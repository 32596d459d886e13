#pragma once
// Where the client framework puts its launchers, over the primitives of
// special_folder.h, shell_link.h, desktop_entry.h and file_operations.h.
//
// On Windows a launcher is a shell link (.lnk) in the shell's folders:
//   desktop link        <all users' desktop>\<name>.lnk
//   start-menu link     <all users' start menu>\<name>.lnk
//   quick-launch link   <application data>\Microsoft\Internet Explorer\Quick Launch\<name>.lnk
//   programs folder     <all users' programs>\<name>
//   link in a folder    <folder>\<name>.lnk
//   autostart entry     none of its own: the Run value (product_registry.h)
//                       is the whole entry, so creating and deleting succeed
//                       at once, it always counts as present, and it has no
//                       path (GetAutostartEntryPath fails).
// Names are single path levels Windows keeps as given: an empty name, one
// holding '\', '/', ':' or another character no file name may hold, ".",
// "..", a name ending with a dot or space, or a reserved device name (CON,
// NUL, COM1, ...) is refused.
//
// On Linux a launcher is an XDG desktop entry, not a shell link (a Linux
// desktop shows no .lnk file):
//   desktop link        <desktop>/<name>.desktop (executable, as desktops want)
//   start-menu link     <start menu>/<name>.desktop
//   quick-launch link   none: no Linux desktop has a quick-launch bar, so
//                       creating it does nothing and succeeds
//   programs folder     <programs>/<name>
//   link in a folder    <folder>/<name>.desktop
//   autostart entry     <application data>/autostart/<app>.desktop
// Deleting a link also removes a <name>.lnk left there by an earlier
// version. Names are single path levels: an empty name, one holding '/',
// "." or ".." is refused, so a name can never place or delete anything
// elsewhere. Paths longer than 260 characters are refused.
#include <cstdint>

namespace marrowby {

inline constexpr int kShellPathCapacity = 261;  // 260 characters and the terminator

// A launcher's file name after its name: ".lnk" on Windows, ".desktop" on
// Linux; and whether a quick-launch link is made at all (Windows only).
const char* LauncherSuffix();
bool MakesQuickLaunchLinks();

bool CreateDesktopLink(const char16_t* targetPath, const char16_t* linkName,
                       std::uint8_t hotkeyKey);
bool CreateStartMenuLink(const char16_t* targetPath, const char16_t* linkName,
                         std::uint8_t hotkeyKey);
bool CreateQuickLaunchLink(const char16_t* targetPath, const char16_t* linkName,
                           std::uint8_t hotkeyKey);
// outPath, when given, receives the folder's path with its terminator
// (kShellPathCapacity characters).
bool CreateProgramsFolder(const char16_t* folderName, char16_t* outPath);
bool CreateLinkInFolder(const char16_t* targetPath, const char16_t* folder,
                        const char16_t* linkName, std::uint8_t hotkeyKey);

bool DeleteDesktopLink(const char16_t* linkName);
bool DeleteStartMenuLink(const char16_t* linkName);
bool DeleteQuickLaunchLink(const char16_t* linkName);
bool DeleteProgramsFolder(const char16_t* folderName);

// The entry that starts targetPath with the session, named entryName (the
// product's app id) and showing displayName; the autostart folder is made
// (mode 0700) when missing. Deleting succeeds when no entry is left.
bool CreateAutostartEntry(const char16_t* targetPath, const char16_t* entryName,
                          const char16_t* displayName);
bool DeleteAutostartEntry(const char16_t* entryName);
bool HasAutostartEntry(const char16_t* entryName);
// Its path (kShellPathCapacity characters); false as the others fail.
bool GetAutostartEntryPath(const char16_t* entryName, char16_t* outPath);

}  // namespace marrowby
