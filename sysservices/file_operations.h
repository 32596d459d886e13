#pragma once
// The shell layer's file-system primitives. Each change is announced through
// SHChangeNotify (shell_notify.h). On Windows they are the shell's and the
// system's own calls (SHFileOperationW, CreateDirectoryW, FindFirstFileW,
// SetFileAttributesW, DeleteFileW, RemoveDirectoryW) on '\'-separated
// paths, as described below except where a "Linux:" note says otherwise.
// On Linux paths are UTF-16 text holding UTF-8-convertible characters, with
// '/' between levels.
#include <string_view>

namespace marrowby {

// True when something exists at path (a file, a folder, or on Linux a link
// that leads somewhere).
bool PathExists(const char16_t* path);

// One level of a path, stored under exactly this name: not empty, "." or
// "..", and free of separators. On Windows also none of <>:"|?* or a
// control character, no trailing dot or space, and no reserved device name
// (CON, NUL, COM1, ...).
bool IsSingleLevelName(std::u16string_view name);

// Deletes a file, a symbolic link (the link itself) or a directory with all
// it holds, then records SHCNE_DELETE for path. Only the first path of a
// double-NUL list is used; wildcards have no meaning here.
bool DeleteShellItem(const char16_t* path);

// Creates every missing level of path, each ending at an occurrence of
// separator after the first character, then path itself unless it ends with
// the separator. An existing path succeeds at once without a notification;
// otherwise SHCNE_MKDIR is recorded once for path. Paths shorter than 3 or
// longer than 1024 characters fail.
bool CreateDirectoryChain(const char16_t* path, char16_t separator);

// Removes the directory and everything in it, depth first. A directory we
// may not enter or change is made so first (owner rwx), the stand-in for
// clearing read-only bits. A symbolic link is removed itself and never
// followed, at any depth; a path that is itself a link is not a directory
// and fails. SHCNE_DELETE is recorded for each file, SHCNE_RMDIR|SHCNE_DELETE
// for each directory. The first failure ends the walk.
bool DeleteDirectoryTree(const char16_t* path);

}  // namespace marrowby
