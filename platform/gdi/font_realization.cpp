/*
 * Makes a FaceSource and a FontRequest into a RealizedFont. It works out GDI's cell, ppem and
 * width stretch, gives the font its own FT_Size on the shared face, and renders glyphs three ways:
 * as outlines, as scaled colour strikes, or as a hollow box for an empty missing glyph. Rendered
 * glyphs go into the font's GlyphCache. A process-wide list of 32 realisations, most recently used
 * first, lets font objects asking for the same face, height, width and style share one. Private
 * faces are dropped from it when the registry generation moves. Fallback and emoji realisations
 * are memoised per font and come from the same list.
 */
#include "platform/gdi/font_realization.h"

#include <ft2build.h>
#include FT_ADVANCES_H
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <utility>

#include "platform/gdi/blit_surface.h"
#include "platform/gdi/font_registry.h"

namespace marrowby::platform::gdi {
namespace {

// round(a / b) for a >= 0, b > 0, halves up.
std::int64_t RoundDiv(std::int64_t a, std::int64_t b) { return (2 * a + b) / (2 * b); }
// Rounds halves away from zero for either sign of a.
std::int64_t RoundDivSigned(std::int64_t a, std::int64_t b) {
  // For a negative numerator the sign is mirrored: RoundDivSigned(-5, 2) is -3.
  return a < 0 ? -RoundDiv(-a, b) : RoundDiv(a, b);
}
// Expects a >= 0 and b > 0, for example CeilDiv(7, 2) = 8 / 2 = 4.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// A weight of 600 asks for bold and 550 does not.
FaceStyle StyleOf(const FontRequest& request) { return {request.weight > 550, request.italic}; }

}  // namespace

// Worked example, with upem 2048, winAscent 1900, winDescent 500 and height 16: ppem is
// round(32768 / 2400) = 14, and the check gives round(2400 * 14 / 2048) = 16, which is not above
// 16, so ppem stays 14. Descent is round(8000 / 2400) = 3, ascent 13, and internal leading 16 - 14
// = 2.
std::shared_ptr<RealizedFont> RealizedFont::Create(std::shared_ptr<const FaceSource> source,
                                                   const FontRequest& request) {
  if (!source) return nullptr;
  std::shared_ptr<RealizedFont> font(new RealizedFont);
  font->source_ = source;
  font->request_ = request;
  FT_Size size = nullptr;
  if (FT_New_Size(source->face(), &size) != 0) return nullptr;
  // From here on every early return frees the new FT_Size through size_ when the unfinished font
  // is dropped.
  font->size_.reset(size);

  const std::int64_t upem = source->unitsPerEm;
  const std::int64_t winA = source->winAscent;
  const std::int64_t winD = source->winDescent;
  const std::int64_t cell = winA + winD;
  // The clamp bounds every product below. A request of 0 is kept as 0 so the width rule further
  // down can still tell it apart.
  const std::int64_t asked = std::clamp<std::int64_t>(request.height, -kMaxFontHeight,
                                                      kMaxFontHeight);
  FontMetrics& m = font->metrics_;
  std::int64_t ppem = 0;
  if (asked >= 0) {
    const std::int64_t height = asked == 0 ? 16 : asked;
    ppem = RoundDiv(upem * height, cell);
    // Rounding ppem up can make the scaled cell overshoot the asked height, and GDI's cell must
    // never be taller than asked.
    if (RoundDiv(cell * ppem, upem) > height) --ppem;
    m.descent = int(RoundDiv(winD * height, cell));
    m.ascent = int(height - m.descent);
  } else {
    // With the same face and height -12: ppem 12, ascent round(22800 / 2048) = 11, descent
    // round(6000 / 2048) = 3, so the cell is 14.
    ppem = -asked;
    m.ascent = int(RoundDiv(winA * ppem, upem));
    m.descent = int(RoundDiv(winD * ppem, upem));
  }
  // Very small heights can round ppem down to 0, and FT_Set_Pixel_Sizes and the later divisions
  // need at least 1.
  ppem = std::max<std::int64_t>(ppem, 1);
  m.ppem = int(ppem);
  m.height = m.ascent + m.descent;
  m.internalLeading = std::max(0, m.height - m.ppem);
  m.externalLeading = int(RoundDiv(std::int64_t(source->lineGap) * ppem, upem));

  // At least 1 because it becomes the stretch denominator. With xAvgCharWidth 1000 at ppem 14:
  // round(14000 / 2048) = 7.
  const std::int64_t natural = std::max<std::int64_t>(1, RoundDiv(source->averageWidth * ppem, upem));
  const std::int64_t wanted = std::abs(std::int64_t(request.width));
  m.averageWidth = int(natural);
  // A width of 10 against a natural 7 gives a stretch of 10/7 and reports 10 as the average width.
  // A width over 100 cells, or a height of 0, leaves the font unstretched.
  if (wanted != 0 && asked != 0 && wanted <= 100 * std::int64_t(m.height)) {
    font->stretchNum_ = std::min<std::int64_t>(wanted, kMaxFontHeight);
    font->stretchDen_ = natural;
    m.averageWidth = int(font->stretchNum_);
  }
  // Colour bitmaps are drawn as they come: no emboldening, no shear.
  font->emboldened_ = request.weight > 550 && !source->bold && !source->colourBitmaps;
  // Synthetic italic, like synthetic bold, only fills in a style the face lacks.
  font->slanted_ = request.italic && !source->italic && !source->colourBitmaps;
  // Ceiling, plus the emboldening pixel, so that no single Advance result can exceed it.
  m.maxWidth = int(CeilDiv(source->maxAdvance * ppem * font->stretchNum_, upem * font->stretchDen_)) +
               (font->emboldened_ ? 1 : 0);
  // The weight reported is that of the face as drawn, not the weight requested.
  m.weight = font->emboldened_ ? 700 : source->weightClass;

  if (source->colourBitmaps) {
    // The smallest strike at least as large as the size asked (the largest
    // when none is): it is scaled down to the size, never blown up from a
    // small one.
    FT_Face face = font->ActiveFace();
    // y_ppem is 26.6 fixed point, hence the shift by 6 on the wanted size. With strikes of 20 and
    // 109 pixels, ppem 16 keeps the 20 and ppem 50 moves to the 109.
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
      const FT_Pos size = face->available_sizes[i].y_ppem;
      const FT_Pos chosen = face->available_sizes[best].y_ppem;
      const FT_Pos wanted = FT_Pos(ppem) << 6;
      if ((chosen < wanted && size > chosen) || (size >= wanted && size < chosen)) best = i;
    }
    if (FT_Select_Size(face, best) != 0) return nullptr;
    // Rounds the 26.6 value to whole pixels: 109 << 6 becomes (6976 + 32) >> 6 = 109. RenderColour
    // divides by this value, so zero is refused.
    font->strikePpem_ = int((face->available_sizes[best].y_ppem + 32) >> 6);
    if (font->strikePpem_ <= 0) return nullptr;
  } else if (FT_Set_Pixel_Sizes(font->ActiveFace(), FT_UInt(ppem), FT_UInt(ppem)) != 0) {
    return nullptr;
  }

  if (!source->colourBitmaps) {
    FT_Face face = font->ActiveFace();
    // Unhinted outline probe of glyph 0. Zero contours means the face draws nothing for missing
    // characters.
    if (FT_Load_Glyph(face, 0, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_contours == 0)
      font->drawnBox_ = true;
  }
  // The shaper (the source's) works in font units; pixels follow from our
  // own rounding.
  return font;
}

// size_ is declared after source_, so it is destroyed first and its FT_Size goes while the face
// still exists.
RealizedFont::~RealizedFont() = default;

void RealizedFont::SizeCloser::operator()(FT_SizeRec_* size) const {
  if (size) FT_Done_Size(size);
}

// Other realisations of the same face activate their own sizes. Every scaled load must therefore
// come through here, or it would use whichever size was activated last.
FT_FaceRec_* RealizedFont::ActiveFace() const {
  FT_Activate_Size(size_.get());
  return source_->face();
}

std::uint32_t RealizedFont::GlyphFor(char32_t character) const {
  // The character map does not depend on size, so there is no need to activate one.
  return FT_Get_Char_Index(source_->face(), character);
}

// Reads the unscaled advance in font units, so the active size does not matter. A failed read
// leaves 0. Example, 1229 units at ppem 14: round(17206 / 2048) = 8, while a 10/7 stretch gives
// ceil(172060 / 14336) = 13.
int RealizedFont::Advance(std::uint32_t glyph) const {
  if (glyph == 0 && drawnBox_) return BoxAdvance();
  // The face's own advance (hmtx), in font units, as the shaper reads it.
  FT_Fixed advance = 0;
  FT_Get_Advance(source_->face(), glyph, FT_LOAD_NO_SCALE, &advance);
  const std::int64_t units = advance;
  const std::int64_t upem = source_->unitsPerEm;
  const std::int64_t ppem = metrics_.ppem;
  const std::int64_t pixels = stretchNum_ == stretchDen_
                                  ? RoundDiv(units * ppem, upem)
                                  : CeilDiv(units * ppem * stretchNum_, upem * stretchDen_);
  return int(pixels) + (emboldened_ ? 1 : 0);
}

int RealizedFont::UnitsToPixelsX(int units) const {
  return int(RoundDivSigned(std::int64_t(units) * metrics_.ppem * stretchNum_,
                            std::int64_t(source_->unitsPerEm) * stretchDen_));
}

int RealizedFont::UnitsToPixelsY(int units) const {
  return int(RoundDivSigned(std::int64_t(units) * metrics_.ppem, source_->unitsPerEm));
}

// The box is 0.6 em wide with 0.1 em of side bearing on each side and
// stands 0.7 em above the baseline; its outline is ppem / 16 thick.
int RealizedFont::BoxAdvance() const {
  // At ppem 14 with upem 2048: round(1228 * 14 / 2048) = 8 pixels, never under 3.
  return std::max(3, UnitsToPixelsX(source_->unitsPerEm * 3 / 5)) + (emboldened_ ? 1 : 0);
}

// At ppem 14: bearing max(1, 1) = 1, width 8 - 2 = 6, height round(1433 * 14 / 2048) = 10, stroke
// 1. top equals height, so the box sits on the baseline, and only pixels within stroke of an edge
// are inked.
GlyphBitmap RealizedFont::RenderBox() const {
  GlyphBitmap out;
  const int bearing = std::max(1, UnitsToPixelsX(source_->unitsPerEm / 10));
  out.left = bearing;
  out.width = std::max(1, BoxAdvance() - 2 * bearing);
  out.height = std::max(2, UnitsToPixelsY(source_->unitsPerEm * 7 / 10));
  out.top = out.height;
  // Rounds ppem / 16, so the stroke reaches 2 pixels at ppem 24.
  const int stroke = std::max(1, (metrics_.ppem + 8) / 16);
  out.coverage.assign(std::size_t(out.width) * std::size_t(out.height), 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      if (x < stroke || y < stroke || x >= out.width - stroke || y >= out.height - stroke)
        out.coverage[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] = 255;
  return out;
}

// A colour glyph of the strike, scaled to the realised size (and width
// stretch) with StretchBlt's HALFTONE sampling: area averaging when
// shrinking, as the 109-pixel emoji strike nearly always is.
GlyphBitmap RealizedFont::RenderColour(std::uint32_t glyph) const {
  GlyphBitmap out;
  FT_Face face = ActiveFace();
  if (FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) != 0) return out;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  // Only BGRA bitmaps with non-zero size and tightly packed rows are accepted. Anything else
  // yields an empty bitmap.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0 ||
      bitmap.pitch != int(bitmap.width) * 4)
    return out;
  // Example: ppem 16 from the 109 strike gives a scale of about 0.147, so a 136-pixel-wide bitmap
  // becomes lround(19.96) = 20 pixels.
  const double scaleY = double(metrics_.ppem) / strikePpem_;
  const double scaleX = scaleY * double(stretchNum_) / double(stretchDen_);
  const int width = int(bitmap.width);
  const int height = int(bitmap.rows);
  out.left = int(std::lround(face->glyph->bitmap_left * scaleX));
  out.top = int(std::lround(face->glyph->bitmap_top * scaleY));
  out.width = std::max(1, int(std::lround(width * scaleX)));
  out.height = std::max(1, int(std::lround(height * scaleY)));
  out.colour.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 0);

  PixmanImage source = WrapPixels(bitmap.buffer, width, height, bitmap.pitch);
  PixmanImage target = WrapPixels(out.colour.data(), out.width, out.height, out.width * 4);
  // Pixman's transform maps target pixels to source pixels, so the scale given is source pixels
  // per target pixel.
  const double perPixelX = double(width) / out.width;
  const double perPixelY = double(height) / out.height;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(perPixelX),
                              pixman_double_to_fixed(perPixelY));
  // Any failure empties the result rather than returning a blank bitmap of nonzero size.
  if (!source || !target || !pixman_image_set_transform(source.get(), &transform) ||
      !SetHalftoneFilter(source.get(), perPixelX, perPixelY)) {
    out.colour.clear();
    out.width = out.height = 0;
    return out;
  }
  // SRC replaces the zeroed target outright, keeping the strike's premultiplied colour as it is.
  pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0,
                           out.width, out.height);
  return out;
}

GlyphBitmap RealizedFont::Render(std::uint32_t glyph) const {
  // The box check comes first so that even a colour face with an empty glyph 0 gets the box.
  if (glyph == 0 && drawnBox_) return RenderBox();
  if (source_->colourBitmaps) return RenderColour(glyph);
  GlyphBitmap out;
  FT_Face face = ActiveFace();
  // NO_BITMAP forces the outline even where a face carries embedded bitmaps, so stretching and
  // synthetic styles can be applied.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return out;
  FT_Outline* outline = &face->glyph->outline;
  // The strength is in 26.6 units: ppem * 64 / 24 is ppem / 24 pixels.
  if (emboldened_) FT_Outline_Embolden(outline, FT_Pos(metrics_.ppem) * 64 / 24);
  if (stretchNum_ != stretchDen_ || slanted_) {
    FT_Matrix matrix;
    // 16.16 fixed point: a 10/7 stretch is 655360 / 7 = 93622.
    matrix.xx = FT_Fixed(stretchNum_ * 0x10000 / stretchDen_);
    matrix.xy = slanted_ ? 0x3333 : 0;  // a 0.2 shear, GDI's usual synthetic oblique
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Outline_Transform(outline, &matrix);
  }
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return out;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  // Only 8-bit grey coverage is accepted.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return out;
  out.left = face->glyph->bitmap_left;
  out.top = face->glyph->bitmap_top;
  out.width = int(bitmap.width);
  out.height = int(bitmap.rows);
  out.coverage.resize(std::size_t(out.width) * std::size_t(out.height));
  for (int y = 0; y < out.height; ++y) {
    // Coverage is stored top row first, rows packed to width bytes, whichever way FreeType's pitch
    // runs.
    const unsigned char* row = bitmap.pitch >= 0
                                   ? bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch
                                   : bitmap.buffer + std::ptrdiff_t(out.height - 1 - y) * -bitmap.pitch;
    std::memcpy(out.coverage.data() + std::size_t(y) * out.width, row, std::size_t(out.width));
  }
  return out;
}

// A glyph the cache declines lives in uncached_. That is why the pointer lasts only until the next
// such glyph.
const GlyphBitmap* RealizedFont::Glyph(std::uint32_t glyph) {
  if (const GlyphBitmap* kept = glyphs_.Find(glyph)) return kept;
  GlyphBitmap rendered = Render(glyph);
  if (const GlyphBitmap* kept = glyphs_.Keep(glyph, std::move(rendered))) return kept;
  uncached_ = std::move(rendered);  // Keep leaves it alone when it declines
  return &uncached_;
}

InkBox RealizedFont::Ink(std::uint32_t glyph) {
  // Learning the ink box renders the glyph, through the cache.
  const GlyphBitmap* bitmap = Glyph(glyph);
  return {bitmap->left, bitmap->top, bitmap->width, bitmap->height};
}

namespace {

// Realisations shared between font objects: the card makes a new font for
// every row of every card, and opening a face costs far more than a lookup.
struct RealizationKey {
  // Keyed by the matched source, not by the name asked for, so different spellings that match one
  // face share a realisation.
  const FaceSource* source;
  int height;
  int width;
  // Weight is reduced to the bold threshold, so 600 and 900 share one realisation, which keeps the
  // request_ it was created with.
  bool bold;
  bool italic;
  bool operator==(const RealizationKey&) const = default;
};

struct RealizationCache {
  // Lookup is a linear scan; 32 entries keeps that cheap next to opening a face.
  static constexpr std::size_t kCapacity = 32;
  std::list<std::pair<RealizationKey, std::shared_ptr<RealizedFont>>> entries;  // newest first
  std::uint64_t generation = 0;
};

RealizationCache& TheCache() {
  static RealizationCache cache;
  return cache;
}

std::shared_ptr<RealizedFont> RealizeIn(std::shared_ptr<const FaceSource> source,
                                        const FontRequest& request) {
  if (!source) return nullptr;
  RealizationCache& cache = TheCache();
  // Faces of a removed registration must not stay alive through the cache.
  if (cache.generation != FontRegistryGeneration()) {
    cache.generation = FontRegistryGeneration();
    // Only the cache's references go. Font objects still holding a realisation keep it until they
    // re-match.
    cache.entries.remove_if([](const auto& entry) { return entry.second->source().IsPrivate(); });
  }
  const RealizationKey key{source.get(), request.height, request.width, request.weight > 550,
                           request.italic};
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
    if (it->first == key) {
      // Splicing moves the hit to the front without copying it, making it the last to be evicted.
      cache.entries.splice(cache.entries.begin(), cache.entries, it);
      return it->second;
    }
  }
  auto font = RealizedFont::Create(std::move(source), request);
  if (!font) return nullptr;
  cache.entries.emplace_front(key, font);
  // Dropping the oldest entry frees it only if no font object still holds it.
  if (cache.entries.size() > RealizationCache::kCapacity) cache.entries.pop_back();
  return font;
}

}  // namespace

RealizedFont* RealizedFont::ColourEmoji() {
  // Looked up once: a missing emoji face is remembered as null, and so is the case where this
  // font's own face is the emoji face.
  if (!colourEmojiLooked_) {
    colourEmojiLooked_ = true;
    auto source = FindColourEmojiFace();
    if (source && source != source_) colourEmoji_ = RealizeIn(std::move(source), request_);
  }
  return colourEmoji_.get();
}

RealizedFont* RealizedFont::FallbackFor(char32_t character) {
  // Null results are memoised too, so a character no face has is searched for only once per font.
  if (auto it = fallbacks_.find(character); it != fallbacks_.end()) return it->second.get();
  std::shared_ptr<RealizedFont> fallback;
  // The fallback matches the face as drawn, not the request: the card asks
  // 400 of Ruda, which is bold by itself.
  const FallbackStyle style{emboldened_ ? std::max(700, source_->weightClass) : source_->weightClass,
                            slanted_ || source_->italic};
  auto source = FindFallbackFace(character, style);
  // A fallback to this font's own face is refused and stored as null.
  if (source && source != source_) fallback = RealizeIn(std::move(source), request_);
  return fallbacks_.emplace(character, std::move(fallback)).first->second.get();
}

std::shared_ptr<RealizedFont> RealizeFont(const FontRequest& request) {
  // The face is chosen by name and bold/italic only. Size and width come into play after matching.
  return RealizeIn(FindFace(request.faceName, StyleOf(request)), request);
}

}  // namespace marrowby::platform::gdi
