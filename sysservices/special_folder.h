#pragma once
// Special folders. On Windows the shell's own (SHGetFolderPathW, any CSIDL).
// On Linux resolved from the XDG base and user directories:
//   all users' desktop           -> the XDG desktop folder (XDG_DESKTOP_DIR in
//                                   user-dirs.dirs, else $HOME/Desktop)
//   start menu, programs menu    -> ${XDG_DATA_HOME:-$HOME/.local/share}/applications
//   application data             -> ${XDG_CONFIG_HOME:-$HOME/.config}
// The folder is not created or checked; a link saved into a missing folder
// fails as it would on the original platform.
#include <cstdint>
#include <string>
#include <string_view>

namespace marrowby {

inline constexpr int CSIDL_COMMON_STARTMENU = 0x16;
inline constexpr int CSIDL_COMMON_PROGRAMS = 0x17;
inline constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x19;
inline constexpr int CSIDL_APPDATA = 0x1A;

// Writes the folder's path, without a trailing slash, into buffer (at least
// 260 characters, zero-filled here). False for an unknown folder id, when
// no home folder is known, or when the path needs more than 259 characters.
bool GetSpecialFolder(char16_t* buffer, int folderId);

// Whether SetSpecialFolderRoot moves anything: true on Linux; false on
// Windows, where the shell's folders are always the ones used.
bool SpecialFoldersCanMove();

// Puts every special folder under root, as if root were the home folder of
// a user without XDG settings: root/Desktop, root/.local/share/applications,
// root/.config. For trying things out without touching the real desktop. An
// empty root restores the usual places. Not thread-safe: set it at start-up.
void SetSpecialFolderRoot(std::string_view root);
std::string SpecialFolderRoot();

}  // namespace marrowby
