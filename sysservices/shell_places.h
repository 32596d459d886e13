#pragma once
// Where the client framework puts its shortcuts, over the primitives of
// special_folder.h, shell_link.h and file_operations.h:
//   desktop link        <desktop>/<name>.lnk
//   start-menu link     <start menu>/<name>.lnk
//   quick-launch link   <application data>/Microsoft/Internet Explorer/Quick Launch/<name>.lnk
//   programs folder     <programs>/<name>
//   link in a folder    <folder>/<name>.lnk
// Names are single path levels: an empty name, one holding '/', "." or ".." is
// refused, so a name can never place or delete anything elsewhere. Paths
// longer than 260 characters are refused.
#include <cstdint>

namespace marrowby {

inline constexpr int kShellPathCapacity = 261;  // 260 characters and the terminator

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

}  // namespace marrowby
