/*
 * Keeps rendered glyph bitmaps by glyph number, charging each stored bitmap's pixel bytes plus its
 * struct size against a fixed byte budget.
 */
#include "platform/gdi/glyph_cache.h"

#include <utility>

namespace marrowby::platform::gdi {

const GlyphBitmap* GlyphCache::Find(std::uint32_t glyph) const {
  const auto it = glyphs_.find(glyph);
  return it == glyphs_.end() ? nullptr : &it->second;
}

const GlyphBitmap* GlyphCache::Keep(std::uint32_t glyph, GlyphBitmap&& bitmap) {
  const std::size_t size = bitmap.coverage.size() + bitmap.colour.size() + sizeof(GlyphBitmap);
  // A 512x512 colour glyph needs 1,310,720 pixel bytes, above the 262,144-byte cap, so it is
  // refused.
  if (size > kLargestKept || bytes_ + size > kBudgetBytes) return nullptr;
  bytes_ += size;
  return &glyphs_.insert_or_assign(glyph, std::move(bitmap)).first->second;
}

}  // namespace marrowby::platform::gdi
