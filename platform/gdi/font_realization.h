#pragma once
// A logical font made concrete: one face at one size, with GDI's metrics.
//
// Height > 0 is the cell height H: ppem = round(upem * H / (winA + winD)),
// one less when that cell would come out taller than H; the descent is
// round(winD * H / (winA + winD)) and the ascent the rest of H. Height < 0
// is the em height: ppem = |H| and the cell follows from winA and winD.
// Height 0 means a cell of 16.
//
// Width != 0 asks for that average character width: the outlines are
// stretched in x only, by |width| / natural average width, and each advance
// becomes ceil(advance * stretch) whole pixels. Without it advances are the
// design advances rounded to whole pixels. Positions are always whole
// pixels, so a glyph renders the same wherever it stands.
//
// A character no face has is drawn as the face's missing glyph (glyph 0).
// Where that glyph is empty, as in faces that leave .notdef blank, a hollow
// box of our own takes its place, so no character vanishes without a trace.
//
// A face of colour bitmaps (emoji) is realised like any other: its cell
// from its own winAscent + winDescent, advances from its metrics. Its glyphs
// are the strike's bitmaps scaled to that ppem, premultiplied.
//
// A face flagged bold is drawn as it is whatever the weight asked; only a
// weight above 550 on a face not flagged bold is emboldened (by ppem / 24
// px, each advance one pixel more).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gdi/font_face.h"
#include "platform/gdi/glyph_cache.h"

struct hb_font_t;
struct FT_SizeRec_;

namespace marrowby::platform::gdi {

// The part of a LOGFONT that changes what is drawn.
struct FontRequest {
  int height = 0;
  int width = 0;
  int weight = 0;
  bool italic = false;
  std::u16string faceName;
};

struct FontMetrics {
  int height = 0;  // the cell: ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int averageWidth = 0;
  int maxWidth = 0;
  int weight = 0;
  int ppem = 0;
};

// Largest cell or em height we realise; larger requests are clamped so a
// hostile size cannot ask for gigabytes of glyph bitmap.
inline constexpr int kMaxFontHeight = 2048;

// Where a glyph's ink lies, in pixels from its origin on the baseline (top
// is the distance above the baseline).
struct InkBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class RealizedFont {
 public:
  // Null when the face cannot be opened.
  static std::shared_ptr<RealizedFont> Create(std::shared_ptr<const FaceSource> source,
                                              const FontRequest& request);
  ~RealizedFont();
  RealizedFont(const RealizedFont&) = delete;
  RealizedFont& operator=(const RealizedFont&) = delete;

  const FontMetrics& metrics() const { return metrics_; }
  const FaceSource& source() const { return *source_; }
  hb_font_t* shaper() const { return source_->shaper(); }

  // 0 (the missing glyph) when the face has no glyph for the character.
  std::uint32_t GlyphFor(char32_t character) const;
  // The glyph's advance in whole pixels.
  int Advance(std::uint32_t glyph) const;
  // Font units to pixels, rounded: x includes the stretch.
  int UnitsToPixelsX(int units) const;
  int UnitsToPixelsY(int units) const;
  // Rendered coverage; valid until the next call for a glyph too large to
  // keep. Never null (an empty bitmap when the glyph cannot be rendered).
  const GlyphBitmap* Glyph(std::uint32_t glyph);
  InkBox Ink(std::uint32_t glyph);
  // The same request realised in a face that has the character; null when
  // none has it.
  RealizedFont* FallbackFor(char32_t character);
  // The same request realised in the colour emoji face; null when none is
  // installed.
  RealizedFont* ColourEmoji();

 private:
  RealizedFont() = default;
  GlyphBitmap Render(std::uint32_t glyph) const;
  GlyphBitmap RenderBox() const;
  GlyphBitmap RenderColour(std::uint32_t glyph) const;
  int BoxAdvance() const;
  // The source's face at this font's size.
  FT_FaceRec_* ActiveFace() const;

  struct SizeCloser {
    void operator()(FT_SizeRec_* size) const;
  };
  std::shared_ptr<const FaceSource> source_;  // outlives the size below
  FontRequest request_;
  std::unique_ptr<FT_SizeRec_, SizeCloser> size_;
  FontMetrics metrics_;
  std::int64_t stretchNum_ = 1;  // x stretch as a fraction
  std::int64_t stretchDen_ = 1;
  bool emboldened_ = false;
  bool drawnBox_ = false;  // the face's missing glyph is empty: draw a box of ours
  bool slanted_ = false;
  GlyphCache glyphs_;
  GlyphBitmap uncached_;
  std::unordered_map<char32_t, std::shared_ptr<RealizedFont>> fallbacks_;
  std::shared_ptr<RealizedFont> colourEmoji_;
  bool colourEmojiLooked_ = false;
  int strikePpem_ = 0;  // colour bitmap faces: the strike scaled from
};

// The font for a request: matched face at the asked size. Realisations are
// shared between font objects asking the same; null only when no face at
// all can be opened.
std::shared_ptr<RealizedFont> RealizeFont(const FontRequest& request);

}  // namespace marrowby::platform::gdi
