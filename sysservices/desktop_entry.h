#pragma once
// XDG desktop entries (the freedesktop.org Desktop Entry format, 1.4): the
// launchers of an installation on this platform. A desktop, a menu or an
// autostart folder shows a <name>.desktop file; a shell link (.lnk) means
// nothing there.
//
// An entry written here starts one program with no arguments:
//   [Desktop Entry]
//   Type=Application
//   Version=1.4
//   Name=<name>
//   Comment=<the program's path>   (what a shortcut's tool tip shows)
//   Exec="<the program's path>"   (quoted as that format asks)
//   Path=<the program's folder>
//   Icon=application-x-executable
//   Terminal=false
#include <optional>
#include <string>
#include <string_view>

namespace marrowby {

// One argument of an Exec key, as it stands in the file: quoted in whole,
// with '"', '`', '$' and '\' escaped by a backslash, '%' doubled (a field
// code otherwise), then the string escapes of the file itself ('\' again,
// newline, tab, carriage return). So a literal backslash takes four.
std::string QuoteExecArgument(std::string_view argument);

// The entry's text, in UTF-8; nothing when the name is empty or a name or
// path holds a control character other than newline, tab and carriage
// return (the file format has no escape for them) or is not UTF-16 that
// converts.
std::optional<std::string> EncodeDesktopEntry(std::u16string_view name,
                                              std::u16string_view targetPath);

// Writes the entry for targetPath, named name, at entryPath through the
// one safe writer (the folder must exist). executable also gives the file
// the execute bits the umask allows: desktops start a launcher lying on
// the desktop itself only when it is executable. True when saved.
bool CreateDesktopEntry(const char16_t* targetPath, const char16_t* entryPath,
                        const char16_t* name, bool executable);

}  // namespace marrowby
