#pragma once
// One line of text turned into positioned glyphs.
//
// The line is cut into clusters first: a base character with the marks,
// joiners, variation selectors, emoji modifiers and tags that follow it, a
// pair of regional indicators (a flag), characters joined by ZWJ. A cluster
// goes to one face as a whole: the realised font when it has every
// character, else a fallback face that has them all (an emoji sequence
// prefers the colour emoji face). When no face has the whole cluster,
// the face that has its base character takes it all, so that its marks are
// placed by that face (a character the face lacks shows its missing glyph;
// a character no face has shows the base face's). Runs of one face are shaped together by
// HarfBuzz, except on a line of plain characters only (simple scripts
// without marks, joiners or emoji), which GDI and the shaper both place
// glyph after glyph from the character map and advances. A line that may
// run right to left gets its bidirectional levels first (text_bidi.h): runs
// then also end where the level changes, are shaped in their level's
// direction and are laid out from left to right in visual order.
//
// Pen positions are whole pixels, as GDI's are: simple scripts advance by
// each glyph's rounded advance alone (no kerning), complex scripts add the
// shaper's adjustments, rounded. Marks take the face's own positions (its
// anchors, or HarfBuzz's placement by combining class where the face has
// none). Only a mark that Unicode puts above or below its base and that the
// face left where it stands, off its base or into its ink, is centred over
// the base and stacked above (or below) the marks already there; Indic vowel
// signs, viramas and the other marks without such a class stay where the
// face draws them.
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
  bool mark = false;  // no advance, drawn on the glyph before it
};

struct ShapedLine {
  std::vector<PlacedGlyph> glyphs;
  int width = 0;  // sum of advances: ink overhang does not count
};

ShapedLine ShapeLine(RealizedFont& font, std::u16string_view text);

// The same with HarfBuzz shaping every run, plain lines included (when it
// can be loaded): what the glyph-by-glyph placement of plain lines must
// match, for tests and benchmarks.
ShapedLine ShapeLineWithShaper(RealizedFont& font, std::u16string_view text);

}  // namespace marrowby::platform::gdi
