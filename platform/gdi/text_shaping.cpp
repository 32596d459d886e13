#include "platform/gdi/text_shaping.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/gdi/harfbuzz_library.h"
#include "platform/gdi/text_bidi.h"

namespace marrowby::platform::gdi {
namespace {

struct BufferDeleter {
  void operator()(hb_buffer_t* buffer) const { HarfBuzz()->buffer_destroy(buffer); }
};
using Buffer = std::unique_ptr<hb_buffer_t, BufferDeleter>;

constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;

// Characters of simple scripts that GDI draws glyph after glyph from the
// character map and advances alone: Latin, Greek, Cyrillic, the common
// punctuation, CJK ideographs, kana and Hangul syllables. The blocks are
// cut to leave out every mark, joiner, invisible control and character
// shown as emoji by default, so a line of them has one code point to a
// cluster and needs nothing the shaper knows.
bool IsPlain(char32_t c) {
  struct Range {
    char32_t first;
    char32_t last;
  };
  static constexpr Range kPlain[] = {
      {0x0020, 0x007E}, {0x00A0, 0x00AC}, {0x00AE, 0x02FF}, {0x0370, 0x03FF},
      {0x0400, 0x0482}, {0x048A, 0x052F}, {0x1E00, 0x1EFF}, {0x2010, 0x2027},
      {0x2030, 0x205E}, {0x20A0, 0x20BF}, {0x3001, 0x3003}, {0x3008, 0x3011},
      {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x30FC, 0x30FE}, {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xFF01, 0xFF5E},
  };
  for (const Range& r : kPlain) {
    if (c < r.first) return false;
    if (c <= r.last) return true;
  }
  return false;
}

// Without HarfBuzz (and its character data) nothing counts as a mark.
bool IsMark(char32_t c) {
  if (IsPlain(c)) return false;
  const HarfBuzzFunctions* hb = HarfBuzz();
  if (hb == nullptr) return false;
  switch (hb->unicode_general_category(hb->unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}
bool IsVariationSelector(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}
bool IsEmojiModifier(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool IsTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }
bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Characters the shaper hides when a face has no glyph for them.
bool IsIgnorable(char32_t c) {
  return c == kZwj || c == kZwnj || c == 0x034F || (c >= 0x2060 && c <= 0x2064) ||
         IsVariationSelector(c) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Next code point at i (a lone surrogate stands for itself, to show a box).
char32_t Next(std::u16string_view text, std::size_t& i) {
  const char32_t unit = text[i++];
  if (unit >= 0xD800 && unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 &&
      text[i] <= 0xDFFF)
    return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00);
  return unit;
}

struct CodePoint {
  char32_t value;
  std::size_t begin;  // UTF-16 units
  std::size_t end;
};

// A base and what belongs to it, in text order.
struct Cluster {
  std::vector<CodePoint> points;
  std::size_t begin() const { return points.front().begin; }
};

std::vector<Cluster> SplitClusters(std::u16string_view text) {
  std::vector<Cluster> clusters;
  for (std::size_t i = 0; i < text.size();) {
    Cluster cluster;
    const std::size_t start = i;
    const char32_t base = Next(text, i);
    cluster.points.push_back({base, start, i});
    int indicators = IsRegionalIndicator(base) ? 1 : 0;
    bool joined = false;
    while (i < text.size()) {
      std::size_t after = i;
      const char32_t c = Next(text, after);
      const bool attaches = joined || IsMark(c) || c == kZwj || c == kZwnj ||
                            IsVariationSelector(c) || IsEmojiModifier(c) || IsTag(c) ||
                            (IsRegionalIndicator(c) && indicators == 1);
      if (!attaches) break;
      joined = c == kZwj;
      if (IsRegionalIndicator(c)) ++indicators;
      cluster.points.push_back({c, i, after});
      i = after;
    }
    clusters.push_back(std::move(cluster));
  }
  return clusters;
}

// Characters shown as emoji by default (Unicode's Emoji_Presentation, in
// the blocks where it matters; a face that lacks one of them is no loss).
bool PresentsAsEmoji(char32_t c) {
  if (c >= 0x1F000 && c <= 0x1FAFF) return true;
  static constexpr char32_t kSingles[] = {
      0x231A, 0x231B, 0x23F0, 0x23F3, 0x25FD, 0x25FE, 0x2614, 0x2615, 0x267F, 0x2693, 0x26A1,
      0x26AA, 0x26AB, 0x26BD, 0x26BE, 0x26C4, 0x26C5, 0x26CE, 0x26D4, 0x26EA, 0x26F2, 0x26F3,
      0x26F5, 0x26FA, 0x26FD, 0x2705, 0x270A, 0x270B, 0x2728, 0x274C, 0x274E, 0x2757, 0x27B0,
      0x27BF, 0x2B1B, 0x2B1C, 0x2B50, 0x2B55};
  return (c >= 0x23E9 && c <= 0x23EC) || (c >= 0x2648 && c <= 0x2653) ||
         (c >= 0x2753 && c <= 0x2755) || (c >= 0x2795 && c <= 0x2797) ||
         std::find(std::begin(kSingles), std::end(kSingles), c) != std::end(kSingles);
}

// An emoji sequence, an emoji-style selector, or an emoji-by-default
// character the face does not have: drawn in colour when a face can.
bool WantsColour(const RealizedFont& base, const Cluster& cluster) {
  const char32_t first = cluster.points.front().value;
  bool joined = false;
  for (const CodePoint& p : cluster.points) {
    if (p.value == 0xFE0E) return false;  // text style asked for
    if (p.value == 0xFE0F || IsEmojiModifier(p.value) || IsTag(p.value)) return true;
    joined = joined || p.value == kZwj;
  }
  if (IsRegionalIndicator(first)) return true;
  return PresentsAsEmoji(first) && (joined || base.GlyphFor(first) == 0);
}

bool Covers(const RealizedFont& font, const Cluster& cluster) {
  for (const CodePoint& p : cluster.points)
    if (!IsIgnorable(p.value) && font.GlyphFor(p.value) == 0) return false;
  return true;
}

// The face for each code point of the cluster: one face for all whenever
// some face has them all.
void ChooseFaces(RealizedFont& base, const Cluster& cluster, std::vector<RealizedFont*>& out) {
  const auto all = [&](RealizedFont* font) { out.assign(cluster.points.size(), font); };
  if (WantsColour(base, cluster))
    if (RealizedFont* emoji = base.ColourEmoji(); emoji && Covers(*emoji, cluster)) return all(emoji);
  if (Covers(base, cluster)) return all(&base);
  for (const CodePoint& p : cluster.points) {
    if (IsIgnorable(p.value) || base.GlyphFor(p.value) != 0) continue;
    if (RealizedFont* fallback = base.FallbackFor(p.value); fallback && Covers(*fallback, cluster))
      return all(fallback);
  }
  // No face has all of it: the face that has the base character takes the
  // whole cluster, so that its marks are placed by the face that draws the
  // base (a mark from another face has no anchor on it). What that face
  // lacks shows its missing glyph.
  const char32_t first = cluster.points.front().value;
  RealizedFont* head = &base;
  if (base.GlyphFor(first) == 0)
    if (RealizedFont* fallback = base.FallbackFor(first)) head = fallback;
  all(head);
}

struct Run {
  RealizedFont* font;
  std::size_t begin;  // UTF-16 units
  std::size_t end;
  std::uint8_t level;  // bidirectional embedding level: odd runs right to left
};

// Runs of one face and one level, in text order. A cluster keeps its first
// character's level, so it is never split between directions.
std::vector<Run> SplitRuns(RealizedFont& base, const std::vector<Cluster>& clusters,
                           const std::vector<std::uint8_t>& levels) {
  std::vector<Run> runs;
  std::vector<RealizedFont*> faces;
  for (const Cluster& cluster : clusters) {
    ChooseFaces(base, cluster, faces);
    const std::uint8_t level = levels.empty() ? 0 : levels[cluster.begin()];
    for (std::size_t k = 0; k < cluster.points.size(); ++k) {
      const CodePoint& p = cluster.points[k];
      if (!runs.empty() && runs.back().font == faces[k] && runs.back().level == level &&
          runs.back().end == p.begin)
        runs.back().end = p.end;
      else
        runs.push_back({faces[k], p.begin, p.end, level});
    }
  }
  return runs;
}

// The runs from left to right (rule L2 over their levels).
std::vector<Run> InVisualOrder(const std::vector<Run>& runs) {
  std::vector<std::uint8_t> levels;
  levels.reserve(runs.size());
  for (const Run& run : runs) levels.push_back(run.level);
  std::vector<Run> visual;
  visual.reserve(runs.size());
  for (std::size_t i : VisualOrder(levels)) visual.push_back(runs[i]);
  return visual;
}

// GDI places the glyphs of simple scripts one after the other by their
// whole-pixel advances: no pair kerning, no ligatures, no contextual forms.
// Complex scripts keep the shaper's defaults; marks are positioned either way
// ('mark' and 'mkmk' are not among the features turned off). So do colour
// emoji faces, whose flags and ZWJ sequences are ligatures.
constexpr hb_feature_t kGlyphByGlyph[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

bool IsSimpleScript(hb_script_t script) {
  switch (script) {
    case HB_SCRIPT_INVALID:  // a run of Common characters only (digits, punctuation)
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

// Where a mark's combining class puts it. Only marks that the class puts
// above or below may be moved there; the others (Indic vowel signs and
// viramas, nuktas, the fixed-position classes of Hebrew and Arabic points)
// have no place but the face's own; an overlay is struck through its base.
enum class MarkSide { Above, Below, Overlay, FacesOwn };

MarkSide SideOf(char32_t mark) {
  const HarfBuzzFunctions* hb = HarfBuzz();
  switch (hb->unicode_combining_class(hb->unicode_funcs_get_default(), mark)) {
    case HB_UNICODE_COMBINING_CLASS_ATTACHED_BELOW:
    case HB_UNICODE_COMBINING_CLASS_BELOW_LEFT:
    case HB_UNICODE_COMBINING_CLASS_BELOW:
    case HB_UNICODE_COMBINING_CLASS_BELOW_RIGHT:
    case HB_UNICODE_COMBINING_CLASS_DOUBLE_BELOW:
      return MarkSide::Below;
    case HB_UNICODE_COMBINING_CLASS_ATTACHED_ABOVE:
    case HB_UNICODE_COMBINING_CLASS_ATTACHED_ABOVE_RIGHT:
    case HB_UNICODE_COMBINING_CLASS_ABOVE_LEFT:
    case HB_UNICODE_COMBINING_CLASS_ABOVE:
    case HB_UNICODE_COMBINING_CLASS_ABOVE_RIGHT:
    case HB_UNICODE_COMBINING_CLASS_DOUBLE_ABOVE:
      return MarkSide::Above;
    case HB_UNICODE_COMBINING_CLASS_OVERLAY:
      return MarkSide::Overlay;
    default:
      return MarkSide::FacesOwn;
  }
}

struct Placed {
  PlacedGlyph glyph;
  std::size_t cluster;  // index into the clusters
  bool mark;            // no advance, after its cluster's first glyph
  bool anchored;        // the face moved it (a mark feature applied)
};

// Faces position the marks they have anchors for; a mark the face left
// where it stands (no anchor, or from another face) that misses its base or
// runs into the ink already there is moved the way HarfBuzz's own fallback
// does it: centred over the base's ink, just clear of the ink above (or
// below) it. The ink boxes are the rendered
// bitmaps, so hinting and emboldening are accounted for.
void PlaceStrandedMarks(std::vector<Placed>& glyphs, const std::vector<Cluster>& clusters) {
  for (std::size_t first = 0; first < glyphs.size();) {
    std::size_t end = first + 1;
    while (end < glyphs.size() && glyphs[end].cluster == glyphs[first].cluster) ++end;
    const std::vector<CodePoint>& points = clusters[glyphs[first].cluster].points;
    std::vector<char32_t> marks;
    for (const CodePoint& p : points)
      if (IsMark(p.value)) marks.push_back(p.value);
    std::size_t markCount = 0;
    for (std::size_t g = first + 1; g < end; ++g) markCount += glyphs[g].mark;

    const PlacedGlyph& base = glyphs[first].glyph;
    const InkBox baseInk = base.font->Ink(base.glyph);
    const int left = base.x + baseInk.left;
    const int right = left + baseInk.width;
    int top = baseInk.top - base.y;  // above the baseline, growing up
    int bottom = top - baseInk.height;
    std::size_t k = 0;
    for (std::size_t g = first + 1; g < end; ++g) {
      if (!glyphs[g].mark) continue;
      // A mark glyph no mark character answers to (a reph, a form the
      // shaper made) is the face's own: 0 has no class to move it by.
      const char32_t mark = marks.size() + k >= markCount ? marks[marks.size() + k - markCount] : 0;
      ++k;
      PlacedGlyph& placed = glyphs[g].glyph;
      const InkBox ink = placed.font->Ink(placed.glyph);
      if (ink.width == 0 || baseInk.width == 0) continue;
      const int markLeft = placed.x + ink.left;
      const bool onBase = markLeft < right && markLeft + ink.width > left;
      const MarkSide side = SideOf(mark);
      const bool below = side == MarkSide::Below;
      const int markTop = ink.top - placed.y;
      const bool collides = below ? markTop > bottom : markTop - ink.height < top;
      if (!glyphs[g].anchored && side != MarkSide::FacesOwn && (!onBase || collides)) {
        const int gap = std::max(1, (placed.font->metrics().ppem + 10) / 20);
        placed.x = left + (baseInk.width - ink.width) / 2 - ink.left;
        if (side == MarkSide::Overlay)
          ;  // struck through the base where the face drew it
        else if (below)
          placed.y = ink.top - (bottom - gap);
        else
          placed.y = ink.top - ink.height - (top + gap);
      }
      top = std::max(top, ink.top - placed.y);
      bottom = std::min(bottom, ink.top - placed.y - ink.height);
    }
    first = end;
  }
}

// Beyond 2^28 pixels nothing can be seen; stopping keeps the sums in range.
constexpr int kLongest = 1 << 28;

// Without HarfBuzz: each character's glyph from its face's character map,
// one after the other by its advance (what GDI does for simple scripts). A
// right-to-left run goes cluster by cluster from its end, mirrored.
template <class ClusterAt>
void PlaceGlyphByGlyph(const Run& run, std::u16string_view text, const ClusterAt& clusterAt,
                       int& pen, std::vector<Placed>& placed) {
  struct Point {
    char32_t value;
    std::size_t cluster;
  };
  std::vector<Point> points;
  for (std::size_t i = run.begin; i < run.end;) {
    const std::size_t cluster = clusterAt(i);
    points.push_back({Next(text, i), cluster});
  }
  if (run.level % 2 == 1) {
    std::reverse(points.begin(), points.end());
    // Each cluster back in text order: its base first.
    for (auto first = points.begin(); first != points.end();) {
      const auto end = std::find_if(first, points.end(),
                                    [&](const Point& p) { return p.cluster != first->cluster; });
      std::reverse(first, end);
      first = end;
    }
    for (Point& p : points) p.value = Mirrored(p.value);
  }
  for (const Point& point : points) {
    if (pen >= kLongest) break;
    const std::size_t cluster = point.cluster;
    const char32_t c = point.value;
    const std::uint32_t glyph = run.font->GlyphFor(c);
    if (glyph == 0 && IsIgnorable(c)) continue;
    Placed p;
    p.glyph.font = run.font;
    p.glyph.glyph = glyph;
    p.glyph.x = pen;
    p.cluster = cluster;
    p.anchored = false;
    p.mark = false;
    placed.push_back(p);
    pen += run.font->Advance(glyph);
  }
}

bool IsPlainLine(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (!IsPlain(Next(text, i))) return false;
  return true;
}

ShapedLine Shape(RealizedFont& font, std::u16string_view text, bool withShaper) {
  ShapedLine line;
  if (text.empty()) return line;
  // A plain line is placed glyph by glyph, as GDI places it; HarfBuzz (and
  // the libraries it brings) is loaded only for lines that need shaping,
  // FriBidi only for lines that may run right to left.
  const bool plain = IsPlainLine(text);
  const HarfBuzzFunctions* hb = withShaper || !plain ? HarfBuzz() : nullptr;
  Buffer buffer(hb != nullptr ? hb->buffer_create() : nullptr);
  if (hb != nullptr && !hb->buffer_allocation_successful(buffer.get())) return line;
  const std::vector<Cluster> clusters = SplitClusters(text);
  std::vector<std::size_t> starts;
  for (const Cluster& cluster : clusters) starts.push_back(cluster.begin());
  const auto clusterAt = [&](std::size_t offset) {
    return std::size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
  };

  const std::vector<std::uint8_t> levels = plain ? std::vector<std::uint8_t>{} : BidiLevels(text);
  std::vector<Run> runs = SplitRuns(font, clusters, levels);
  if (!levels.empty()) runs = InVisualOrder(runs);

  int pen = 0;
  std::vector<Placed> placed;
  bool anyMark = false;
  for (const Run& run : runs) {
    if (pen >= kLongest) break;
    hb_font_t* shaper = hb != nullptr ? run.font->shaper() : nullptr;
    if (hb == nullptr || shaper == nullptr) {
      PlaceGlyphByGlyph(run, text, clusterAt, pen, placed);
      continue;
    }
    hb->buffer_clear_contents(buffer.get());
    hb->buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()),
                         int(text.size()), unsigned(run.begin), int(run.end - run.begin));
    // The run's direction is its level's; without levels the shaper takes
    // the script's own (right to left for Hebrew and Arabic).
    if (!levels.empty())
      hb->buffer_set_direction(buffer.get(), run.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb->buffer_guess_segment_properties(buffer.get());
    const bool simple = !run.font->source().colourBitmaps &&
                        IsSimpleScript(hb->buffer_get_script(buffer.get()));
    hb->shape(shaper, buffer.get(), simple ? kGlyphByGlyph : nullptr,
              simple ? unsigned(std::size(kGlyphByGlyph)) : 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb->buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb->buffer_get_glyph_positions(buffer.get(), nullptr);
    for (unsigned g = 0; g < count && pen < kLongest; ++g) {
      const std::uint32_t glyph = infos[g].codepoint;
      const hb_glyph_position_t& pos = positions[g];
      Placed p;
      p.glyph.font = run.font;
      p.glyph.glyph = glyph;
      p.glyph.x = pen + run.font->UnitsToPixelsX(pos.x_offset);
      p.glyph.y = -run.font->UnitsToPixelsY(pos.y_offset);
      p.cluster = clusterAt(infos[g].cluster);
      p.anchored = pos.x_offset != 0 || pos.y_offset != 0;
      p.mark = pos.x_advance == 0 && !placed.empty() && placed.back().cluster == p.cluster;
      anyMark = anyMark || p.mark;
      placed.push_back(p);
      if (pos.x_advance != 0) {
        const int nominal = hb->font_get_glyph_h_advance(shaper, glyph);
        pen += run.font->Advance(glyph) + run.font->UnitsToPixelsX(pos.x_advance - nominal);
      }
    }
  }
  if (anyMark) PlaceStrandedMarks(placed, clusters);
  line.glyphs.reserve(placed.size());
  for (const Placed& p : placed) {
    line.glyphs.push_back(p.glyph);
    line.glyphs.back().mark = p.mark;
  }
  line.width = pen;
  return line;
}

}  // namespace

ShapedLine ShapeLine(RealizedFont& font, std::u16string_view text) {
  return Shape(font, text, false);
}

ShapedLine ShapeLineWithShaper(RealizedFont& font, std::u16string_view text) {
  return Shape(font, text, true);
}

}  // namespace marrowby::platform::gdi
