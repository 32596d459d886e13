#pragma once
// The system's installed fonts, asked for faces: fontconfig on Linux
// (system_fonts_posix.cpp), the Fonts folder and its registry list on
// Windows (system_fonts_win.cpp). Each answer is a face in a file; the font
// registry opens and keeps the faces (font_registry.cpp).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrowby::platform::gdi {

struct InstalledFont {
  std::string path;  // UTF-8
  long index = 0;    // the face within a collection
};

// Installed faces that may carry the family name (name ID 1) or full name
// (ID 4): candidates only, the caller reads the faces' name tables.
std::vector<InstalledFont> InstalledFontsNamed(std::u16string_view name, bool fullName);

// The system's sans-serif face nearest the style; none when no font is
// installed.
std::optional<InstalledFont> DefaultInstalledFont(bool bold, bool italic);

// The face the system would draw the character with in sans-serif text in
// Simplified Chinese (the locale the system runs in), nearest the weight
// (OpenType scale) and slant; none when no installed face has it.
std::optional<InstalledFont> InstalledFallbackFont(char32_t character, int weight, bool italic);

// The installed colour emoji face (colour strikes); none when there is none.
std::optional<InstalledFont> InstalledColourEmojiFont();

}  // namespace marrowby::platform::gdi
