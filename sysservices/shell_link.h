#pragma once
// Shell link (.lnk) files in the Shell Link Binary File Format [MS-SHLLINK],
// written by our own encoder so that the files read the same on any system.
// A link holds its target path and, optionally, a hot key; everything else is
// left at the format's defaults.
#include <cstdint>
#include <string_view>
#include <vector>

namespace marrowby {

// The file's bytes: a ShellLinkHeader (link CLSID, HasLinkInfo | IsUnicode,
// show command 1, hot key word key | 0x0300 when key is nonzero) and a
// LinkInfo whose local base path is the target, then the terminal block.
// The ANSI copy of the path keeps ASCII and turns every other character into
// '?' (as a code-page conversion does); the Unicode copy is exact.
std::vector<std::uint8_t> EncodeShellLink(std::u16string_view targetPath,
                                          std::uint8_t hotkeyKey);

// Writes the link file (a new file renamed over linkPath, so a reader never
// sees half a link) and records SHCNE_CREATE for linkPath whatever the
// outcome. True when the file was saved. The folder must exist.
bool CreateShellLink(const char16_t* targetPath, const char16_t* linkPath,
                     std::uint8_t hotkeyKey);

}  // namespace marrowby
