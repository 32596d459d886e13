#include "card/card_row_fit.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "card/card_fonts.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_bidi.h"

namespace marrowby {
namespace {

// Widths beyond 100 cells are ignored by the font (it falls back to the
// face's proportions) and beyond 2048 clamped: the search stays below both.
int WidestAsked(const CardTextItem& item) { return std::min(2048, 100 * item.height); }

// Keeps a font selected into a DC for its scope.
class Selected {
 public:
  Selected(platform::HDC dc, platform::HFONT font)
      : dc_(dc), previous_(platform::SelectObject(dc, font)) {}
  ~Selected() {
    if (previous_ != nullptr) platform::SelectObject(dc_, previous_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  platform::HDC dc_;
  platform::HGDIOBJ previous_;
};

// The line of one text at the widths asked so far: its width and its ink.
class LineWidths {
 public:
  LineWidths(IRender& renderer, const CardTextItem& item, std::u16string_view text)
      : dc_(renderer.GetMemoryDC()), item_(item), text_(text) {}

  // The ink costs the glyphs' rendering at that width: asked only for the
  // row's own width (the usual answer) and the one chosen.
  int At(int width) { return Measured(width, false).advance; }
  int WithInkAt(int width) { return Measured(width, true).advance; }
  platform::RECT InkAt(int width) { return Measured(width, true).ink; }

  // The face's own average character width at the row's height: what a
  // width of 0 amounts to.
  int NaturalAverage() {
    const platform::UniqueFont font = MakeCardFont(item_.face, item_.height, 0);
    const Selected selected(dc_, font.get());
    platform::TEXTMETRICW metrics{};
    return platform::GetTextMetricsW(dc_, &metrics) ? std::max<int>(1, metrics.tmAveCharWidth) : 1;
  }

 private:
  struct Line {
    int width;  // the font width asked
    int advance;
    bool inked;  // `ink` was measured
    platform::RECT ink;
  };

  const Line& Measured(int width, bool withInk) {
    Line* found = nullptr;
    for (Line& line : known_)
      if (line.width == width) found = &line;
    if (found != nullptr && (found->inked || !withInk)) return *found;
    const platform::UniqueFont font = MakeCardFont(item_.face, item_.height, width);
    const Selected selected(dc_, font.get());
    platform::SIZE advance{};
    platform::RECT ink{};
    if (!platform::GetTextLineExtent(dc_, text_.data(), static_cast<int>(text_.size()), &advance,
                                     withInk ? &ink : nullptr)) {
      advance = {};
      ink = {};
    }
    if (found == nullptr) found = &known_.emplace_back();
    *found = Line{width, advance.cx, withInk, ink};
    return *found;
  }

  platform::HDC dc_;
  const CardTextItem& item_;
  std::u16string_view text_;
  std::vector<Line> known_;
};

// The part of the row's area the line inks down to: from the rectangle's
// top to its bottom, or lower where the ink goes, never past the cell.
platform::RECT Reach(const CardTextItem& item, const platform::RECT& ink) {
  const platform::RECT area = CardRowArea(item);
  const bool inks = ink.right > ink.left && ink.bottom > ink.top;
  const int bottom = inks ? std::clamp<int>(item.rect.top + ink.bottom, item.rect.bottom, area.bottom)
                          : item.rect.bottom;
  return {area.left, area.top, area.right, bottom};
}

// The largest width in [1, widest] whose line is at most `limit`, 0 when
// not even 1's is. From the guess it steps by doubling until both sides of
// the answer are known, then halves the gap: a few measurements when the
// guess is near, never more than twice log2(widest).
int LargestWidthWithin(LineWidths& lines, int limit, int guess, int widest) {
  int fits = 0;            // the largest width known to fit
  int tooWide = widest + 1;  // the smallest known not to
  const auto probe = [&](int width) {
    const bool ok = lines.At(width) <= limit;
    (ok ? fits : tooWide) = width;
    return ok;
  };
  const int start = std::clamp(guess, 1, widest);
  if (probe(start)) {
    for (int step = 1; fits + step < tooWide && probe(fits + step); step *= 2) {
    }
  } else {
    for (int step = 1; tooWide - step > fits && !probe(tooWide - step); step *= 2) {
    }
  }
  while (tooWide - fits > 1) probe(fits + (tooWide - fits) / 2);
  return fits;
}

// The width for a line wider than the row.
int CondensedWidth(LineWidths& lines, const CardTextItem& item, int natural, int room) {
  // The line is about proportional to the width asked.
  const int own = item.width != 0 ? item.width : lines.NaturalAverage();
  const int widest = WidestAsked(item);
  const int guess = static_cast<int>(static_cast<long long>(own) * room / natural);
  const int fitting = LargestWidthWithin(lines, room, guess, widest);
  const int half = (natural + 1) / 2;  // a line of at least this keeps half
  if (fitting > 0 && lines.At(fitting) >= half) return fitting;
  // Condensed to half and still too wide: the narrowest width that keeps
  // half of the line.
  return LargestWidthWithin(lines, half - 1, fitting + 1, widest) + 1;
}

}  // namespace

CardRowFit FitCardRow(IRender& renderer, const CardTextItem& item, std::u16string_view text) {
  const int room = item.rect.right - item.rect.left;
  if (text.empty() || room <= 0 || item.height <= 0) return {item.width, item.format, item.rect};
  LineWidths lines(renderer, item, text);
  const int natural = lines.WithInkAt(item.width);
  if (natural <= room) return {item.width, item.format, Reach(item, lines.InkAt(item.width))};
  const int width = CondensedWidth(lines, item, natural, room);
  const platform::RECT reach = Reach(item, lines.InkAt(width));
  if (lines.At(width) <= room) return {width, item.format, reach, CardTextFit::Condensed};
  return {width, platform::gdi::IsRightToLeftParagraph(text) ? platform::DT_RIGHT : platform::DT_LEFT,
          reach, CardTextFit::Clipped};
}

}  // namespace marrowby
