#pragma once
// One line of text turned into positioned glyphs. Each character goes to the
// realised font if it has a glyph for it, otherwise to a fallback face with
// the same request (a Chinese name in a Latin face); marks and joiners stay
// with the character before them. Runs of one font are shaped together by
// HarfBuzz; pen positions are whole pixels, as GDI's are: simple scripts
// advance by each glyph's rounded advance alone (no kerning), complex
// scripts add the shaper's adjustments, rounded.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gdi/font_realization.h"

namespace marrowby::platform::gdi {

struct PlacedGlyph {
  RealizedFont* font = nullptr;  // the base font or one of its fallbacks
  std::uint32_t glyph = 0;
  int x = 0;  // origin relative to the line's start
  int y = 0;  // offset below the baseline (marks)
};

struct ShapedLine {
  std::vector<PlacedGlyph> glyphs;
  int width = 0;  // sum of advances: ink overhang does not count
};

ShapedLine ShapeLine(RealizedFont& font, std::u16string_view text);

}  // namespace marrowby::platform::gdi
