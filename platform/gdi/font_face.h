#pragma once
// A font face as a source: where its bytes live (a private copy in memory or
// an installed file) and the facts face matching and metrics need, read once.
// Each realised size opens its own FT_Face on the source, so a source is
// immutable and may be shared freely.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace marrowby::platform::gdi {

// The process's FreeType library. Every face keeps a reference, so faces may
// outlive whoever handed them out (static destruction order included).
using FreeTypeLibrary = std::shared_ptr<FT_LibraryRec_>;
FreeTypeLibrary SharedFreeType();  // null when FreeType cannot start

struct FaceCloser {
  FreeTypeLibrary library;
  void operator()(FT_FaceRec_* face) const;
};
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceCloser>;

using FontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class FaceSource {
 public:
  // Null when the face cannot be opened or is neither a scalable sfnt face
  // nor an sfnt face of colour bitmap strikes (emoji).
  static std::shared_ptr<const FaceSource> FromMemory(FontBytes bytes, long index);
  static std::shared_ptr<const FaceSource> FromFile(std::string path, long index);

  // A new FreeType face on these bytes; null on failure.
  FaceHandle Open() const;

  bool IsPrivate() const { return bytes_ != nullptr; }
  const FontBytes& bytes() const { return bytes_; }
  const std::string& path() const { return path_; }
  long index() const { return index_; }

  // Name ID 1 (legacy family) and ID 4 (full name), every language.
  bool HasFamilyName(std::u16string_view name) const;
  bool HasFullName(std::u16string_view name) const;

  bool bold = false;    // the face's own style flags
  bool italic = false;
  bool colourBitmaps = false;  // colour strikes (CBDT) and no outlines
  int unitsPerEm = 0;
  int winAscent = 0;    // cell metrics in font units (hhea when OS/2 has none)
  int winDescent = 0;
  int averageWidth = 0;  // OS/2 xAvgCharWidth
  int weightClass = 400;
  int lineGap = 0;      // hhea line gap beyond the cell, font units
  int maxAdvance = 0;   // hhea advanceWidthMax

 private:
  FaceSource() = default;
  bool ReadFacts(FT_FaceRec_* face);

  FontBytes bytes_;
  std::string path_;
  long index_ = 0;
  std::vector<std::u16string> familyNames_;
  std::vector<std::u16string> fullNames_;
};

// How many faces a font file in memory holds; 0 when it is not a font.
long CountFaces(const FontBytes& bytes);

// Face names compare without regard to ASCII case, as GDI's do.
bool SameFaceName(std::u16string_view a, std::u16string_view b);

}  // namespace marrowby::platform::gdi
