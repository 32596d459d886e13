#pragma once
// Rendered glyphs of one realised font, kept because names repeat the same
// few letters and rendering dominates the cost of a line. Huge glyphs are
// not kept: a bounded budget, never an unbounded cache.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace marrowby::platform::gdi {

// 8-bit coverage, or for a colour glyph premultiplied B,G,R,A pixels; rows
// top-down. left/top place it relative to the pen on the baseline (top is
// the distance above the baseline).
struct GlyphBitmap {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;  // width x height bytes
  std::vector<std::uint8_t> colour;    // width x height x 4 bytes, or empty

  bool IsColour() const { return !colour.empty(); }
};

class GlyphCache {
 public:
  static constexpr std::size_t kBudgetBytes = 4u << 20;
  static constexpr std::size_t kLargestKept = 256u << 10;

  const GlyphBitmap* Find(std::uint32_t glyph) const;
  // Keeps the bitmap when it fits the budget; returns where it now lives,
  // or null when it was not kept (the caller then uses its own copy).
  const GlyphBitmap* Keep(std::uint32_t glyph, GlyphBitmap&& bitmap);

 private:
  std::unordered_map<std::uint32_t, GlyphBitmap> glyphs_;
  std::size_t bytes_ = 0;
};

}  // namespace marrowby::platform::gdi
