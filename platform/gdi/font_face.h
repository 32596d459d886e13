#pragma once
// A font face as a source: its bytes (a private copy in memory or a mapping
// of an installed file), the facts face matching and metrics need, and the
// one FreeType face and HarfBuzz font every realised size of it draws with.
// Opening a face is the dear part (about 3 ms and 1 MiB for a CJK
// collection face), so it is done once: each size is an FT_Size of the
// shared face, and the shaper works in font units for all of them. Like
// everything that draws, a source is used from one thread.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/file_mapping.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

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

// A private face's bytes and what keeps them: the registry's own copy, or
// no owner for bytes that stay put for the whole process (the program's
// embedded resources).
struct FontBytes {
  std::shared_ptr<const void> owner;
  std::span<const std::uint8_t> data;
};

class FaceSource {
 public:
  // Null when the face cannot be opened or is neither a scalable sfnt face
  // nor an sfnt face of colour bitmap strikes (emoji).
  static std::shared_ptr<const FaceSource> FromMemory(FontBytes bytes, long index);
  static std::shared_ptr<const FaceSource> FromFile(const std::string& path, long index);
  ~FaceSource();
  FaceSource(const FaceSource&) = delete;
  FaceSource& operator=(const FaceSource&) = delete;

  // The shared face: a realised size activates its own FT_Size on it before
  // loading a glyph. Its character map and glyph slot serve every size.
  FT_FaceRec_* face() const { return face_.get(); }
  // HarfBuzz on the same bytes, scaled to font units; made by the first
  // call. Null when HarfBuzz cannot be loaded.
  hb_font_t* shaper() const;

  bool IsPrivate() const { return !bytes_.data.empty(); }
  const std::string& path() const { return path_; }  // empty for a private face
  long index() const { return index_; }

  // Name ID 1 (legacy family) and ID 4 (full name), every language.
  bool HasFamilyName(std::u16string_view name) const;
  bool HasFullName(std::u16string_view name) const;
  const std::vector<std::u16string>& familyNames() const { return familyNames_; }
  const std::vector<std::u16string>& fullNames() const { return fullNames_; }

  bool bold = false;    // the face's own style flags
  bool italic = false;
  bool colourBitmaps = false;  // colour strikes (CBDT) and no outlines
  bool fixedPitch = false;     // post table's isFixedPitch
  // Names its family in Chinese (PRC): the Simplified Chinese face of a
  // CJK family, which a system font source prefers for Han.
  bool simplifiedChineseFamily = false;
  int unitsPerEm = 0;
  int winAscent = 0;    // cell metrics in font units (hhea when OS/2 has none)
  int winDescent = 0;
  int averageWidth = 0;  // OS/2 xAvgCharWidth
  int weightClass = 400;
  int lineGap = 0;      // hhea line gap beyond the cell, font units
  int maxAdvance = 0;   // hhea advanceWidthMax

 private:
  FaceSource() = default;
  static std::shared_ptr<const FaceSource> Open(std::shared_ptr<FaceSource> source,
                                                std::span<const std::uint8_t> data, long index);
  bool ReadFacts(FT_FaceRec_* face);

  FontBytes bytes_;                           // a private face's bytes
  std::unique_ptr<const FileMapping> mapping_;  // an installed face's file
  FaceHandle face_;
  std::span<const std::uint8_t> data_;  // the face's file, in bytes_ or mapping_
  mutable hb_font_t* shaper_ = nullptr;
  mutable bool shaperMade_ = false;
  std::string path_;
  long index_ = 0;
  std::vector<std::u16string> familyNames_;
  std::vector<std::u16string> fullNames_;
};

// How many faces a font file in memory holds; 0 when it is not a font.
long CountFaces(std::span<const std::uint8_t> bytes);

// Face names compare without regard to ASCII case, as GDI's do.
bool SameFaceName(std::u16string_view a, std::u16string_view b);

}  // namespace marrowby::platform::gdi
