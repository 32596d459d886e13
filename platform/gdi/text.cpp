#include "platform/gdi/text.h"

#include <algorithm>
#include <cstdint>

#include "platform/gdi/pixman_box.h"
#include "platform/base/utf.h"
#include "platform/gdi/device_context_object.h"
#include "platform/gdi/font_object.h"
#include "platform/gdi/text_layout.h"
#include "platform/gdi/text_raster.h"
#include "platform/gdi/text_shaping.h"

namespace marrowby::platform {
namespace {

// The boxes text may touch: the DC's visible region and (without
// DT_NOCLIP) the rectangle, which is empty when inverted.
gdi::ClipBoxes TextClip(const gdi::DeviceContextObject& dc, const RECT& rect, bool clipToRect) {
  gdi::PixmanRegion region = dc.VisibleRegion();
  if (clipToRect) {
    if (IsEmpty(rect)) return {};
    gdi::PixmanRegion box(rect.left, rect.top, rect.right, rect.bottom);
    pixman_region32_intersect(region.get(), region.get(), box.get());
  }
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(region.get(), &count);
  return gdi::ClipBoxes(boxes, boxes + count);
}

// A mark stacked past the rectangle (a letter carrying many marks) is moved
// back inside it, as far as the rectangle's height allows, instead of being
// cut: where GDI would show half a mark, the stack is pressed together.
// Returns the glyph's baseline.
int MarkBaselineWithin(gdi::RealizedFont& font, std::uint32_t glyph, int baseline,
                       const RECT& rect) {
  const gdi::InkBox ink = font.Ink(glyph);
  if (ink.width <= 0 || ink.height <= 0) return baseline;
  const int bottom = baseline - ink.top + ink.height;
  if (bottom > rect.bottom) baseline -= bottom - rect.bottom;
  const int top = baseline - ink.top;
  if (top < rect.top) baseline += rect.top - top;  // taller than the row: its top stays
  return baseline;
}

}  // namespace

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
  auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  if (!context || !text || !rect || count < -1) return 0;
  for (LONG v : {rect->left, rect->top, rect->right, rect->bottom})
    if (v < -gdi::kCoordinateLimit || v > gdi::kCoordinateLimit) return 0;
  const std::size_t length = count == -1 ? Utf16Length(text) : std::size_t(count);
  if (length == 0) {
    if (format & DT_CALCRECT) {
      rect->right = rect->left;
      rect->bottom = rect->top;
    }
    return 0;
  }
  auto font = gdi::RealizeSelectedFont(context->font);
  if (!font) return 0;
  const gdi::FontMetrics& metrics = font->metrics();
  const int lineHeight =
      metrics.height + ((format & DT_EXTERNALLEADING) ? metrics.externalLeading : 0);

  const auto lines = gdi::SplitLines(std::u16string_view(text, length), (format & DT_SINGLELINE) != 0);
  std::vector<gdi::ShapedLine> shaped;
  std::vector<int> widths;
  shaped.reserve(lines.size());
  for (const auto& line : lines) {
    shaped.push_back(gdi::ShapeLine(*font, line));
    widths.push_back(shaped.back().width);
  }
  const gdi::TextBlock block = gdi::LayoutText(widths, lineHeight, *rect, format);
  if (format & DT_CALCRECT) {
    *rect = block.bounds;
    return block.result;
  }

  // The screen DC lays text out but has no pixels of ours to draw into.
  gdi::BitmapObject* bitmap = context->Target();
  if (!bitmap || !bitmap->Bits()) return block.result;
  const gdi::PixelTarget target{bitmap->Bits(), bitmap->width, bitmap->height, bitmap->stride};
  const bool clipToRect = (format & DT_NOCLIP) == 0;
  const gdi::ClipBoxes clip = TextClip(*context, *rect, clipToRect);
  const COLORREF color = context->textColor & 0xFFFFFF;
  if (clip.empty()) return block.result;
  // Glyphs that cannot reach the clip are not rendered at all: a long line
  // at a large size would otherwise render every glyph only to drop it.
  pixman_box32_t extents = clip.front();
  for (const pixman_box32_t& box : clip) extents = Bounds(extents, box);
  // A glyph's ink starts at most one largest extent from its pen (bearings,
  // fallback offsets) and is at most one more wide or tall (shear and
  // emboldening included); 16 pixels absorb the rounding of both.
  const int reach = 2 * std::max(metrics.maxWidth, metrics.height) + 16;
  for (const gdi::LinePlacement& placed : block.lines) {
    const gdi::ShapedLine& line = shaped[placed.line];
    if (placed.top - reach >= extents.y2 || placed.top + lineHeight + reach <= extents.y1) continue;
    if (context->bkMode == OPAQUE) {
      const pixman_box32_t box{placed.x, placed.top, placed.x + line.width,
                               placed.top + lineHeight};
      gdi::FillBox(target, clip, box, context->bkColor & 0xFFFFFF);
    }
    // Fallback glyphs sit on the base font's baseline.
    const int baseline = placed.top + metrics.ascent;
    for (const gdi::PlacedGlyph& glyph : line.glyphs) {
      const int x = placed.x + glyph.x;
      if (x - reach >= extents.x2 || x + reach <= extents.x1) continue;
      int glyphBaseline = baseline + glyph.y;
      if (glyph.mark && clipToRect)
        glyphBaseline = MarkBaselineWithin(*glyph.font, glyph.glyph, glyphBaseline, *rect);
      gdi::BlendGlyph(target, clip, *glyph.font->Glyph(glyph.glyph), x, glyphBaseline, color);
    }
  }
  return block.result;
}

BOOL GetTextLineExtent(HDC dc, LPCWSTR text, int count, SIZE* advance, RECT* ink) {
  auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  if (!context || !text || !advance || count < -1) return 0;
  auto font = gdi::RealizeSelectedFont(context->font);
  if (!font) return 0;
  const std::size_t length = count == -1 ? Utf16Length(text) : std::size_t(count);
  const auto lines = gdi::SplitLines(std::u16string_view(text, length), true);
  const gdi::ShapedLine line = gdi::ShapeLine(*font, lines.front());
  advance->cx = line.width;
  advance->cy = font->metrics().height;
  if (ink == nullptr) return 1;
  *ink = RECT{};
  bool any = false;
  for (const gdi::PlacedGlyph& glyph : line.glyphs) {
    // As DrawTextW places it: the pen on the base font's baseline.
    const gdi::InkBox box = glyph.font->Ink(glyph.glyph);
    if (box.width <= 0 || box.height <= 0) continue;
    const RECT glyphInk{glyph.x + box.left, font->metrics().ascent + glyph.y - box.top,
                        glyph.x + box.left + box.width,
                        font->metrics().ascent + glyph.y - box.top + box.height};
    *ink = any ? RECT{std::min(ink->left, glyphInk.left), std::min(ink->top, glyphInk.top),
                      std::max(ink->right, glyphInk.right), std::max(ink->bottom, glyphInk.bottom)}
               : glyphInk;
    any = true;
  }
  return 1;
}

}  // namespace marrowby::platform
