#pragma once
// How narrow a row's text is drawn so that it fits between the row's left
// and right edges.
//
// A text that fits is drawn with the row's own font, as it always was. A
// wider one is condensed: its font is asked for a smaller average character
// width (LOGFONT's lfWidth, the way rows 2 to 6 narrow theirs), which
// narrows the glyphs and their advances and leaves the height alone. That
// width is a whole number of pixels and the line is measured as it is drawn
// (whole-pixel advances, fallback faces included), so the choice is exact and
// the same text always gives the same card:
//
//   natural = the line's width in the row's own font
//   width   = the largest whole width whose line is at most the row's width,
//             unless that line is less than half of natural: then the
//             smallest whole width whose line is at least half of natural.
//
// A line grows with the width asked (every advance is a rounded-up multiple
// of it), so both are found by a search from an estimate.
//
// A line still wider than the row is clipped. Centred or right-aligned, it
// would lose its beginning (a kill count its number), so it is drawn from
// the edge where it starts to be read instead: the left one, or the right
// one for a line whose first strong character runs right to left.
#include <string_view>

#include "card/card_layout.h"
#include "platform/base/win_types.h"
#include "render/render_gdi.h"

namespace marrowby {

// How a text came out in its row, for the person who typed it: as it is,
// narrowed to fit, or still too wide at half its width and cut at the edge.
enum class CardTextFit { Fits, Condensed, Clipped };

struct CardRowFit {
  int width;        // average character width in pixels; 0 = the face's own proportions
  unsigned format;  // the row's alignment, or where the line starts when it overflows
  // The part of the row's area (CardRowArea) that the line's ink reaches:
  // the rectangle, and below it as far as the glyphs hang. The pixels
  // below it are never touched, so the coded card copies them.
  platform::RECT reach;
  CardTextFit fit = CardTextFit::Fits;
};

// How `text` is drawn in `item`'s row. Measures with the renderer's device
// context; the card's faces must be registered.
CardRowFit FitCardRow(IRender& renderer, const CardTextItem& item, std::u16string_view text);

}  // namespace marrowby
