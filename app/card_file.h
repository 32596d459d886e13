#pragma once
// The file half of saving a card, shared by the dialog and the command line.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/image.h"

namespace marrowby {

// The canvas as one JPEG stream (packed RGB rows, baseline, given quality).
bool EncodeCardJpeg(const IImage& canvas, int quality, std::vector<std::uint8_t>& jpeg);

// Writes the canvas as a JPEG file. The stream goes to a new file beside the
// target, which replaces the target only once complete, so a failed write
// (disk full, no rights) leaves an existing file as it was. On failure *why,
// when given, holds a short reason ("No such file or directory").
bool WriteCardFile(const IImage& canvas, const std::string& utf8Path, int quality,
                   std::string* why = nullptr);

// The same for a card already encoded.
bool WriteCardFile(const std::vector<std::uint8_t>& jpeg, const std::string& utf8Path,
                   std::string* why = nullptr);

}  // namespace marrowby
