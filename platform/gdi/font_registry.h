#pragma once
// Which face a name stands for. Private faces (AddFontMemResourceEx) come
// first, then installed fonts through fontconfig, then fontconfig's
// "sans-serif"; each by legacy family name (name ID 1), then by full name
// (ID 4), compared without regard to case. Within the faces of a name the
// bold and italic flags choose.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/gdi/font_face.h"

namespace marrowby::platform::gdi {

struct FaceStyle {
  bool bold = false;
  bool italic = false;
  bool operator==(const FaceStyle&) const = default;
};

// Never null while any font is usable on the system.
std::shared_ptr<const FaceSource> FindFace(std::u16string_view name, FaceStyle style);

// What a fallback face should look like: the weight (OpenType scale, 100 to
// 900) and slant of the face it stands in for, as drawn.
struct FallbackStyle {
  int weight = 400;
  bool italic = false;
  bool operator==(const FallbackStyle&) const = default;
};

// A face that has the character, for one the realised face lacks; null when
// no installed face has it. Among the faces of fontconfig's choice the one
// nearest the weight wins (a bold Latin name gets a bold CJK fallback); any
// weight will do when no face has the character in the one asked.
std::shared_ptr<const FaceSource> FindFallbackFace(char32_t character, FallbackStyle style);

// The installed colour emoji face (fontconfig's "emoji" family with colour
// glyphs: Noto Color Emoji on our machines); null when there is none.
std::shared_ptr<const FaceSource> FindColourEmojiFace();

// Changes whenever a private registration comes or goes, so realised fonts
// know to match their name again.
std::uint64_t FontRegistryGeneration();

}  // namespace marrowby::platform::gdi
