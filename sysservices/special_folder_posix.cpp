/*
 * Turns a special-folder id into a Linux path and writes it as UTF-16 into the caller's buffer.
 * The data and config folders come from XDG_DATA_HOME and XDG_CONFIG_HOME, falling back to folders
 * under the home folder. The desktop comes from XDG_DESKTOP_DIR in user-dirs.dirs, which is read
 * from the resolved config folder, and otherwise from $HOME/Desktop. A process-wide root, stored
 * by SetSpecialFolderRoot, is checked first by BaseDir and DesktopDir. When it is set, no
 * environment variable or file is consulted.
 */
#include "sysservices/special_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/utf.h"

namespace marrowby {
namespace {

// Matches the 260-character buffer the header demands; 259 units of path plus a terminating zero.
constexpr std::size_t kPathCapacity = 260;

// A function-local static is built on first use, so it exists whenever it is first called. Empty
// means no override.
std::string& RootOverride() {
  static std::string root;
  return root;
}

std::string Home() {
  // HOME counts only when absolute; an unset, empty or relative HOME falls through to the password
  // entry of the real user id.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  // Empty when neither source knows a home; every caller treats empty as "no folder".
  return {};
}

// Drops trailing slashes but keeps a lone root, e.g. "/a/b//" gives "/a/b" and "/" stays "/".
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An XDG base variable counts only when it holds an absolute path.
std::string BaseDir(const char* variable, const std::string& fallbackUnderHome) {
  // With a root set the variable is not even read: root "/tmp/r" and ".config" give
  // "/tmp/r/.config".
  if (!RootOverride().empty()) return RootOverride() + "/" + fallbackUnderHome;
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return StripTrailingSlashes(value);
  }
  const std::string home = Home();
  // No home gives an empty string rather than a path starting with "/".
  return home.empty() ? std::string() : home + "/" + fallbackUnderHome;
}

// user-dirs.dirs holds shell assignments of the form XDG_DESKTOP_DIR="$HOME/x"
// or XDG_DESKTOP_DIR="/abs/x", with \ escaping the next character. Anything
// else is ignored, as xdg-user-dirs does.
std::string DesktopFromUserDirs(const std::string& home) {
  // The file lives in the config folder, so XDG_CONFIG_HOME moves it too.
  const std::string config = BaseDir("XDG_CONFIG_HOME", ".config");
  if (config.empty()) return {};
  // A missing or unreadable file leaves the stream failed, so the loop never runs and the result
  // is empty.
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  std::string found;
  const std::string key = "XDG_DESKTOP_DIR=\"";
  while (std::getline(file, line)) {
    const auto start = line.find_first_not_of(" \t");
    // The key includes the opening quote, so an unquoted XDG_DESKTOP_DIR=... line is skipped.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value;
    bool closed = false;
    for (std::size_t i = start + key.size(); i < line.size(); ++i) {
      // A backslash that ends the line has nothing to escape and is kept as a literal character by
      // the last branch.
      if (line[i] == '\\' && i + 1 < line.size()) {
        value.push_back(line[++i]);
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(line[i]);
      }
    }
    // A value with no closing quote is ignored, and any earlier valid value stays in found.
    if (!closed) continue;
    // "$HOME" must stand alone or be followed by '/': with home "/home/u", "$HOME/Bureau" gives
    // "/home/u/Bureau", while "$HOMEX" falls to the absolute check and is dropped.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) continue;
      found = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      // Empty and relative values are ignored.
      found = value;
    }
  }
  return found;  // the last valid assignment wins, as in the shell
}

std::string DesktopDir() {
  // The override also bypasses user-dirs.dirs.
  if (!RootOverride().empty()) return RootOverride() + "/Desktop";
  const std::string home = Home();
  std::string desktop = DesktopFromUserDirs(home);
  // The default is used only when no valid assignment was found.
  if (desktop.empty() && !home.empty()) desktop = home + "/Desktop";
  return desktop;
}

}  // namespace

bool SpecialFoldersCanMove() { return true; }

void SetSpecialFolderRoot(std::string_view root) {
  // Stripped so that joins such as root + "/Desktop" get a single slash; an empty root clears the
  // override.
  RootOverride() = StripTrailingSlashes(std::string(root));
}

std::string SpecialFolderRoot() { return RootOverride(); }

// Both menu ids map to the same applications folder. On every false return the buffer is left as
// it was.
bool GetSpecialFolder(char16_t* buffer, int folderId) {
  if (buffer == nullptr) return false;
  std::string path;
  switch (folderId) {
    case CSIDL_COMMON_DESKTOPDIRECTORY:
      path = DesktopDir();
      break;
    case CSIDL_COMMON_STARTMENU:
    case CSIDL_COMMON_PROGRAMS: {
      const std::string data = BaseDir("XDG_DATA_HOME", ".local/share");
      if (!data.empty()) path = data + "/applications";
      break;
    }
    case CSIDL_APPDATA:
      path = BaseDir("XDG_CONFIG_HOME", ".config");
      break;
    default:
      return false;
  }
  // This covers the case where no home folder is known, or where no user-dirs entry and no home
  // are available.
  if (path.empty()) return false;
  // Stripped again because a user-dirs value such as "$HOME/Desk/" keeps its slash.
  const std::u16string wide = platform::Utf8ToUtf16(StripTrailingSlashes(path));
  // The limit counts UTF-16 units after conversion, not UTF-8 bytes.
  if (wide.size() >= kPathCapacity) return false;
  // The whole capacity is zeroed first, so the copied path is always followed by zeros.
  std::fill(buffer, buffer + kPathCapacity, u'\0');
  std::copy(wide.begin(), wide.end(), buffer);
  return true;
}

}  // namespace marrowby
