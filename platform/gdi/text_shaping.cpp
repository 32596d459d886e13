#include "platform/gdi/text_shaping.h"

#include <hb.h>

#include <iterator>
#include <memory>

namespace marrowby::platform::gdi {
namespace {

struct BufferDeleter {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
using Buffer = std::unique_ptr<hb_buffer_t, BufferDeleter>;

struct Run {
  RealizedFont* font;
  std::size_t begin;  // UTF-16 units
  std::size_t end;
};

// Characters that belong to the glyph before them, whatever face has them.
bool Attaches(char32_t c) {
  if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
    return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

// Next code point at i (a lone surrogate stands for itself, to show a box).
char32_t Next(std::u16string_view text, std::size_t& i) {
  const char32_t unit = text[i++];
  if (unit >= 0xD800 && unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 &&
      text[i] <= 0xDFFF)
    return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00);
  return unit;
}

std::vector<Run> SplitByFont(RealizedFont& base, std::u16string_view text) {
  std::vector<Run> runs;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t begin = i;
    const char32_t c = Next(text, i);
    RealizedFont* font = &base;
    if (base.GlyphFor(c) == 0) {
      if (!runs.empty() && Attaches(c)) {
        font = runs.back().font;
      } else if (RealizedFont* fallback = base.FallbackFor(c)) {
        font = fallback;
      }
    }
    if (!runs.empty() && runs.back().font == font)
      runs.back().end = i;
    else
      runs.push_back({font, begin, i});
  }
  return runs;
}

// GDI places the glyphs of simple scripts one after the other by their
// whole-pixel advances: no pair kerning, no ligatures, no contextual forms.
// Complex scripts keep the shaper's defaults; marks are positioned either way
// ('mark' and 'mkmk' are not among the features turned off).
constexpr hb_feature_t kGlyphByGlyph[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

bool IsSimpleScript(hb_script_t script) {
  switch (script) {
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_INHERITED:
    case HB_SCRIPT_UNKNOWN:
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_ARMENIAN:
    case HB_SCRIPT_GEORGIAN:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_BOPOMOFO:
    case HB_SCRIPT_HANGUL:
      return true;
    default:
      return false;
  }
}

}  // namespace

ShapedLine ShapeLine(RealizedFont& font, std::u16string_view text) {
  ShapedLine line;
  if (text.empty()) return line;
  Buffer buffer(hb_buffer_create());
  if (!hb_buffer_allocation_successful(buffer.get())) return line;
  // Beyond 2^28 pixels nothing can be seen; stopping keeps the sums in range.
  constexpr int kLongest = 1 << 28;
  int pen = 0;
  for (const Run& run : SplitByFont(font, text)) {
    if (pen >= kLongest) break;
    hb_buffer_clear_contents(buffer.get());
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()),
                        int(text.size()), unsigned(run.begin), int(run.end - run.begin));
    hb_buffer_guess_segment_properties(buffer.get());
    const bool simple = IsSimpleScript(hb_buffer_get_script(buffer.get()));
    hb_shape(run.font->shaper(), buffer.get(), simple ? kGlyphByGlyph : nullptr,
             simple ? unsigned(std::size(kGlyphByGlyph)) : 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), nullptr);
    for (unsigned g = 0; g < count && pen < kLongest; ++g) {
      const std::uint32_t glyph = infos[g].codepoint;
      const hb_glyph_position_t& pos = positions[g];
      PlacedGlyph placed;
      placed.font = run.font;
      placed.glyph = glyph;
      placed.x = pen + run.font->UnitsToPixelsX(pos.x_offset);
      placed.y = -run.font->UnitsToPixelsY(pos.y_offset);
      line.glyphs.push_back(placed);
      if (pos.x_advance != 0) {
        const int nominal = hb_font_get_glyph_h_advance(run.font->shaper(), glyph);
        pen += run.font->Advance(glyph) + run.font->UnitsToPixelsX(pos.x_advance - nominal);
      }
    }
  }
  line.width = pen;
  return line;
}

}  // namespace marrowby::platform::gdi
