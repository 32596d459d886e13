#pragma once
// The file name a card is proposed under: "NAME_KILLS.jpg", shared by the
// save dialog and marrowby-card.
#include <cstddef>
#include <string>
#include <string_view>

namespace marrowby {

// Longest file name (in bytes) that Linux file systems take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// UTF-8 "FIRSTNAME_KILLTEXT.jpg" from the texts as typed. Player names and kill
// texts are free text, so the name is made safe to use as one file in the
// current folder: '/' (on Windows also \ : * ? " < > |), control
// characters and bidi controls (U+202A-U+202E, U+2066-U+2069, U+200E,
// U+200F, U+061C) become '_', as does a leading '.' (a hidden file) or '-' (read
// as an option by other tools), and a name too long for the file system is
// cut at a character boundary before ".jpg".
std::string CardFileName(std::u16string_view firstName, std::u16string_view killText);

}  // namespace marrowby
