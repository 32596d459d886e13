#include "platform/gdi/text_bidi.h"

#include <algorithm>
#include <numeric>

#include "platform/gdi/fribidi_library.h"

namespace marrowby::platform::gdi {
namespace {

// Blocks whose letters and digits are right to left (R, AL) or Arabic
// numbers (AN), and the explicit controls that can turn text right to left.
// Wider than the exact property (a neutral sign in these blocks loads the
// library for nothing), never narrower.
bool MayBeRightToLeft(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) ||    // Hebrew, Arabic, Syriac, Thaana, NKo ...
         c == 0x200F ||                     // RIGHT-TO-LEFT MARK
         c == 0x202B || c == 0x202E ||      // RLE, RLO
         c == 0x2067 ||                     // RLI
         (c >= 0xFB1D && c <= 0xFDFF) ||    // Hebrew and Arabic presentation forms
         (c >= 0xFE70 && c <= 0xFEFE) ||    // Arabic presentation forms B
         (c >= 0x10800 && c <= 0x10FFF) ||  // historic right-to-left scripts, Rumi numerals
         (c >= 0x1E800 && c <= 0x1EFFF);    // Mende Kikakui, Adlam, Arabic mathematical
}

struct CodePoints {
  std::vector<FriBidiChar> values;
  std::vector<std::size_t> units;  // UTF-16 units each takes (1 or 2)
};

CodePoints Decode(std::u16string_view line) {
  CodePoints out;
  out.values.reserve(line.size());
  out.units.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    const char32_t unit = line[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < line.size() && line[i + 1] >= 0xDC00 &&
        line[i + 1] <= 0xDFFF) {
      out.values.push_back(0x10000 + ((unit - 0xD800) << 10) + (line[i + 1] - 0xDC00));
      out.units.push_back(2);
      i += 2;
    } else {
      out.values.push_back(unit);  // a lone surrogate stands for itself
      out.units.push_back(1);
      ++i;
    }
  }
  return out;
}

}  // namespace

bool MayRunRightToLeft(std::u16string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char32_t unit = line[i];
    // Supplementary right-to-left blocks start at U+10800: high surrogate
    // D802 and up, below the planes of CJK, symbols and emoji (D840...).
    if (MayBeRightToLeft(unit)) return true;
    if (unit >= 0xD802 && unit <= 0xD83B && i + 1 < line.size() && line[i + 1] >= 0xDC00 &&
        line[i + 1] <= 0xDFFF) {
      const char32_t c = 0x10000 + ((unit - 0xD800) << 10) + (line[i + 1] - 0xDC00);
      if (MayBeRightToLeft(c)) return true;
    }
  }
  return false;
}

std::vector<std::uint8_t> BidiLevels(std::u16string_view line) {
  if (line.empty() || !MayRunRightToLeft(line)) return {};
  const FriBidiFunctions* fb = FriBidi();
  if (fb == nullptr) return {};
  const CodePoints points = Decode(line);
  const auto count = FriBidiStrIndex(points.values.size());
  std::vector<FriBidiCharType> types(points.values.size());
  std::vector<FriBidiBracketType> brackets(points.values.size());
  std::vector<FriBidiLevel> levels(points.values.size());
  fb->get_bidi_types(points.values.data(), count, types.data());
  fb->get_bracket_types(points.values.data(), count, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character
  if (fb->get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction,
                                      levels.data()) == 0)
    return {};
  // Reordering is ours (VisualOrder); this call applies the last part of
  // rule L1 to the levels: white space at the end of the line takes the
  // paragraph's level.
  if (fb->reorder_line(0, types.data(), count, 0, direction, levels.data(), nullptr, nullptr) == 0)
    return {};
  std::vector<std::uint8_t> out;
  out.reserve(line.size());
  for (std::size_t k = 0; k < points.values.size(); ++k)
    out.insert(out.end(), points.units[k], std::uint8_t(levels[k]));
  return out;
}

bool IsRightToLeftParagraph(std::u16string_view line) {
  if (!MayRunRightToLeft(line)) return false;
  const FriBidiFunctions* fb = FriBidi();
  if (fb == nullptr) return false;
  const CodePoints points = Decode(line);
  std::vector<FriBidiCharType> types(points.values.size());
  fb->get_bidi_types(points.values.data(), FriBidiStrIndex(points.values.size()), types.data());
  return fb->get_par_direction(types.data(), FriBidiStrIndex(types.size())) == FRIBIDI_PAR_RTL;
}

std::vector<std::size_t> VisualOrder(std::span<const std::uint8_t> levels) {
  std::vector<std::size_t> order(levels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (levels.empty()) return order;
  const auto [lowest, highest] = std::minmax_element(levels.begin(), levels.end());
  // The lowest odd level, counting levels between those present.
  const int lowestOdd = *lowest | 1;
  // order[i] is the item now at position i; levels travel with their items.
  for (int level = *highest; level >= lowestOdd; --level) {
    for (std::size_t i = 0; i < order.size();) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < order.size() && levels[order[end]] >= level) ++end;
      std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(end));
      i = end;
    }
  }
  return order;
}

char32_t Mirrored(char32_t character) {
  const FriBidiFunctions* fb = FriBidi();
  FriBidiChar mirrored = character;
  if (fb != nullptr && fb->get_mirror_char(character, &mirrored)) return mirrored;
  return character;
}

}  // namespace marrowby::platform::gdi
