/*
 * Opens font faces through FreeType and reads what GDI-style matching and metrics need. One
 * FreeType library is shared by the process; a FaceSource is opened from bytes it owns or from a
 * mapped file, reads its metrics and names once at open, and makes its HarfBuzz font only when
 * first asked. The source keeps its bytes or mapping for as long as itself, since the FreeType
 * face and the HarfBuzz blob both read those bytes in place. Face names are compared with only
 * ASCII letters folded.
 */
#include "platform/gdi/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/gdi/harfbuzz_library.h"

namespace marrowby::platform::gdi {
namespace {

constexpr FT_UShort kFamilyNameId = 1;
constexpr FT_UShort kFullNameId = 4;
constexpr FT_UShort kChineseSimplifiedLanguage = 0x0804;  // zh-CN

// Only A to Z are folded; every other character must match exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Windows name records are UTF-16BE; Macintosh Roman ones are taken as
// Latin-1, which is exact for the ASCII names faces carry in practice.
std::u16string DecodeName(const FT_SfntName& name) {
  // Example: Microsoft bytes 0x00 0x41 become u'A'; a trailing odd byte is dropped.
  std::u16string out;
  if (name.platform_id == TT_PLATFORM_MICROSOFT) {
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2)
      out.push_back(char16_t((name.string[i] << 8) | name.string[i + 1]));
  } else {
    for (FT_UInt i = 0; i < name.string_len; ++i) out.push_back(char16_t(name.string[i]));
  }
  return out;
}

void ReadNames(FT_Face face, FT_UShort id, std::vector<std::u16string>& out) {
  std::vector<std::u16string> mac;
  // Records of every language are gathered; Macintosh Roman ones are used only when no Microsoft
  // record has this id.
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id) continue;
    if (name.platform_id == TT_PLATFORM_MICROSOFT)
      out.push_back(DecodeName(name));
    else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN)
      mac.push_back(DecodeName(name));
  }
  if (out.empty()) out = std::move(mac);
}

// Whether a Windows family name record is in the language (a LANGID).
bool NamesFamilyIn(FT_Face face, FT_UShort language) {
  // Only Microsoft family-name records are checked, matched by their exact language id.
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) == 0 && name.name_id == kFamilyNameId &&
        name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == language)
      return true;
  }
  return false;
}

bool AnyNameIs(const std::vector<std::u16string>& names, std::u16string_view wanted) {
  for (const auto& name : names)
    if (SameFaceName(name, wanted)) return true;
  return false;
}

}  // namespace

bool SameFaceName(std::u16string_view a, std::u16string_view b) {
  // Strings of different lengths never match, so no folding changes a name's length.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

FreeTypeLibrary SharedFreeType() {
  static std::mutex mutex;
  static FreeTypeLibrary library;
  // The mutex makes the first initialisation happen once across threads; a failed initialisation
  // returns null and is tried again on the next call.
  std::lock_guard lock(mutex);
  if (!library) {
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) return nullptr;
    library = FreeTypeLibrary(raw, [](FT_Library l) { FT_Done_FreeType(l); });
  }
  return library;
}

void FaceCloser::operator()(FT_FaceRec_* face) const {
  if (face) FT_Done_Face(face);
}

long CountFaces(std::span<const std::uint8_t> bytes) {
  FreeTypeLibrary library = SharedFreeType();
  if (!library || bytes.empty()) return 0;
  FT_Face raw = nullptr;
  // Face index -1 asks FreeType only for how many faces the data hold; any failure counts as 0.
  if (FT_New_Memory_Face(library.get(), bytes.data(), FT_Long(bytes.size()), -1, &raw) != 0)
    return 0;
  // The closer is built with the library, keeping it alongside the face.
  FaceHandle face(raw, FaceCloser{library});
  return face->num_faces;
}

bool FaceSource::ReadFacts(FT_Face face) {
  if (!FT_IS_SFNT(face)) return false;
  // A face that is not scalable is kept only when it has colour bitmap strikes.
  colourBitmaps = !FT_IS_SCALABLE(face) && FT_HAS_COLOR(face) && face->num_fixed_sizes > 0;
  if (!FT_IS_SCALABLE(face) && !colourBitmaps) return false;
  // A face of bitmap strikes has no em for FreeType; its head table still
  // gives the units its metrics and advances are in.
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  // Example: a bitmap-strike face whose units_per_EM is 0 and whose head table says 2048 uses
  // 2048.
  unitsPerEm = face->units_per_EM != 0 ? face->units_per_EM : head ? head->Units_Per_EM : 0;
  if (unitsPerEm == 0) return false;
  bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const int hheaAscent = hhea ? hhea->Ascender : face->ascender;
  const int hheaDescent = std::abs(hhea ? hhea->Descender : face->descender);
  // OS/2 values are used only when the table exists and is a real version.
  if (os2 && os2->version != 0xFFFF) {
    winAscent = os2->usWinAscent;
    winDescent = os2->usWinDescent;  // unsigned in the table; some tools write it negated
    averageWidth = os2->xAvgCharWidth;
    weightClass = os2->usWeightClass;
  }
  // With both Windows metrics zero, the hhea ascent and descent stand in.
  if (winAscent == 0 && winDescent == 0) {
    winAscent = hheaAscent;
    winDescent = hheaDescent;
  }
  if (winAscent + winDescent <= 0) {  // a face without vertical metrics: assume 80/20
    // Example: unitsPerEm 1000 gives ascent 800 and descent 200.
    winAscent = unitsPerEm * 4 / 5;
    winDescent = unitsPerEm - winAscent;
  }
  if (hhea) {
    // The hhea spacing beyond the Windows ascent and descent, never negative. Example: hhea 800 +
    // 200 with gap 90 against Windows 900 + 250 gives 90 + 1000 - 1150 = -60, so 0.
    lineGap = std::max(0, hhea->Line_Gap + hheaAscent + hheaDescent - winAscent - winDescent);
    maxAdvance = hhea->advance_Width_Max;
  }
  // Half an em when OS/2 gave no positive average width.
  if (averageWidth <= 0) averageWidth = unitsPerEm / 2;
  ReadNames(face, kFamilyNameId, familyNames_);
  ReadNames(face, kFullNameId, fullNames_);
  fixedPitch = FT_IS_FIXED_WIDTH(face);
  simplifiedChineseFamily = NamesFamilyIn(face, kChineseSimplifiedLanguage);
  return true;
}

FaceSource::~FaceSource() {
  if (shaper_ != nullptr) HarfBuzz()->font_destroy(shaper_);
}

hb_font_t* FaceSource::shaper() const {
  // shaperMade_ is set before the work, so a failed creation is not attempted again.
  if (shaperMade_) return shaper_;
  shaperMade_ = true;
  const HarfBuzzFunctions* hb = HarfBuzz();
  if (hb == nullptr) return nullptr;
  // The blob borrows the bytes, which the source keeps for as long as the font.
  hb_blob_t* blob = hb->blob_create(reinterpret_cast<const char*>(data_.data()),
                                    static_cast<unsigned>(data_.size()),
                                    HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb->face_create(blob, unsigned(index_));
  // The face and then the font take their own references, so the blob and the face are released
  // here and live on through shaper_.
  hb->blob_destroy(blob);
  shaper_ = hb->font_create(face);
  hb->face_destroy(face);
  // Scaled to unitsPerEm so shaping results come out in font units.
  hb->font_set_scale(shaper_, unitsPerEm, unitsPerEm);
  return shaper_;
}

std::shared_ptr<const FaceSource> FaceSource::Open(std::shared_ptr<FaceSource> source,
                                                   std::span<const std::uint8_t> data,
                                                   long index) {
  FreeTypeLibrary library = SharedFreeType();
  if (!library) return nullptr;
  FT_Face raw = nullptr;
  if (FT_New_Memory_Face(library.get(), data.data(), FT_Long(data.size()), index, &raw) != 0)
    return nullptr;
  // Set before ReadFacts, so a face that fails the checks is closed with the source.
  source->face_ = FaceHandle(raw, FaceCloser{std::move(library)});
  source->index_ = index;
  source->data_ = data;
  if (!source->ReadFacts(raw)) return nullptr;
  return source;
}

std::shared_ptr<const FaceSource> FaceSource::FromMemory(FontBytes bytes, long index) {
  if (bytes.data.empty()) return nullptr;
  std::shared_ptr<FaceSource> source(new FaceSource);
  source->bytes_ = std::move(bytes);
  // The span is taken after the bytes are moved into the source, so it points at the source's own
  // copy.
  const std::span<const std::uint8_t> data = source->bytes_.data;
  return Open(std::move(source), data, index);
}

std::shared_ptr<const FaceSource> FaceSource::FromFile(const std::string& path, long index) {
  std::shared_ptr<FaceSource> source(new FaceSource);
  source->path_ = path;
  source->mapping_ = FileMapping::Open(path);
  if (!source->mapping_) return nullptr;
  // The span reads the mapping, which the source keeps open for the face's lifetime.
  const std::span<const std::uint8_t> data = source->mapping_->bytes();
  return Open(std::move(source), data, index);
}

bool FaceSource::HasFamilyName(std::u16string_view name) const {
  return AnyNameIs(familyNames_, name);
}

bool FaceSource::HasFullName(std::u16string_view name) const {
  return AnyNameIs(fullNames_, name);
}

}  // namespace marrowby::platform::gdi
