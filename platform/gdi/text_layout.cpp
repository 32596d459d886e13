/*
 * Breaks text into lines and places them in a rectangle by DrawText format flags. The caller
 * splits with SplitLines, measures each line's pixel width itself, then passes the widths and one
 * shared line height to LayoutText. LayoutText returns either the measured bounds (DT_CALCRECT) or
 * each line's origin, with the height to report.
 */
#include "platform/gdi/text_layout.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace marrowby::platform::gdi {
namespace {

// Clamps 64-bit sums to int, so an edge near the int limit plus a large width or height cannot
// overflow.
int Saturate(std::int64_t v) {
  return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
}

}  // namespace

std::vector<std::u16string> SplitLines(std::u16string_view text, bool singleLine) {
  std::vector<std::u16string> lines;
  // CR and LF are dropped rather than breaking the line, so "a\r\nb" becomes "ab".
  if (singleLine) {
    std::u16string line;
    for (char16_t c : text)
      if (c != u'\r' && c != u'\n') line.push_back(c);
    lines.push_back(std::move(line));
    return lines;
  }
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      ++i;
      continue;
    }
    lines.emplace_back(text.substr(start, i - start));
    ++i;
    // CR LF and LF CR are one break; CR CR and LF LF are two.
    if (i < text.size() && (text[i] == u'\r' || text[i] == u'\n') && text[i] != c) ++i;
    start = i;
  }
  // A break at the very end adds no empty line: "a\n" gives one line, and empty text gives none.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

TextBlock LayoutText(const std::vector<int>& lineWidths, int lineHeight, const RECT& rect,
                     UINT format) {
  TextBlock block;
  block.bounds = rect;
  const int count = int(lineWidths.size());
  if (count == 0) {
    block.bounds.right = rect.left;
    block.bounds.bottom = rect.top;
    return block;
  }
  const bool singleLine = (format & DT_SINGLELINE) != 0;
  int top = rect.top;
  // Only single-line text is moved down. For example, top 0, bottom 30 and lineHeight 20 with
  // DT_VCENTER gives top 5.
  if (singleLine && (format & DT_BOTTOM))
    top = rect.bottom - lineHeight;
  else if (singleLine && (format & DT_VCENTER))
    top = rect.top + (rect.bottom - rect.top - lineHeight) / 2;

  if (format & DT_CALCRECT) {
    const int widest = *std::max_element(lineWidths.begin(), lineWidths.end());
    const std::int64_t height = std::int64_t(count) * lineHeight;
    block.bounds.right = Saturate(std::int64_t(rect.left) + widest);
    block.bounds.bottom = Saturate(std::int64_t(rect.top) + height);
    block.result = std::max(1, Saturate(height));
    return block;
  }

  const bool clip = (format & DT_NOCLIP) == 0;
  // With clipping, a line crossing rect.bottom is still placed, and the loop stops after it.
  for (int i = 0; i < count && top < kFarBeyond; ++i) {
    const int width = lineWidths[std::size_t(i)];
    int x = rect.left;
    if (format & DT_CENTER)
      x = int((std::int64_t(rect.left) + rect.right - width) / 2);
    else if (format & DT_RIGHT)
      x = rect.right - width;
    block.lines.push_back({std::size_t(i), x, top});
    top += lineHeight;
    if (clip && top > rect.bottom) break;
  }
  const int drawn = int(block.lines.size());
  // For a bottom or centred single line, the result runs from the rectangle's top to the line's
  // bottom. A result of 0 becomes 1.
  block.result = singleLine && (format & (DT_VCENTER | DT_BOTTOM))
                     ? top - rect.top
                     : Saturate(std::int64_t(drawn) * lineHeight);
  if (block.result == 0) block.result = 1;
  return block;
}

}  // namespace marrowby::platform::gdi
