#pragma once
// Where DrawTextW puts its lines, without touching pixels.
//
// Lines end at CR, LF, CR LF or LF CR; CR CR and LF LF leave an empty line
// between them and a final break adds none. The first line's cell starts
// at rect.top, every next one a line height lower. x is rect.left (left),
// rect.right - width (right) or (left + right - width) / 2 truncated
// (centre). Without DT_NOCLIP drawing stops after the first line whose cell
// reaches below rect.bottom. The result is the lines drawn times the line
// height (with DT_VCENTER / DT_BOTTOM: from rect.top to the last line's
// bottom), never 0 once a line was laid out.
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace marrowby::platform::gdi {

// GDI's coordinates are 27-bit: DrawTextW refuses rectangles beyond, and no
// line is placed further out, so the arithmetic here cannot overflow.
inline constexpr int kCoordinateLimit = (1 << 27) - 1;
inline constexpr int kFarBeyond = 1 << 28;

// With singleLine the text is one line and its breaks are dropped.
std::vector<std::u16string> SplitLines(std::u16string_view text, bool singleLine);

struct LinePlacement {
  std::size_t line = 0;  // index into the lines laid out
  int x = 0;
  int top = 0;  // the cell's top; the baseline is top + ascent
};

struct TextBlock {
  std::vector<LinePlacement> lines;  // the lines to draw, in order
  int result = 0;                    // DrawTextW's return value
  RECT bounds;                       // what DT_CALCRECT reports
};

TextBlock LayoutText(const std::vector<int>& lineWidths, int lineHeight, const RECT& rect,
                     UINT format);

}  // namespace marrowby::platform::gdi
