#pragma once
// Every rounding of 8-bit channel arithmetic in the system, named once.
// Each picture was made by one of these formulas and is compared against
// pictures made by it, so they differ on purpose:
//
//  DivideBy255Rounded  x / 255 to nearest. 255 is odd, so there are no ties.
//                      pixman's MUL_UN8 gives the same for every product,
//                      which is why blits with per-pixel alpha can be left
//                      to pixman (platform/gdi/blit.cpp).
//  MixRounded          GDI's one-rounding mix of two values by a weight:
//                      antialiased text (coverage) in platform/gdi/text_raster
//                      and AlphaBlend without per-pixel alpha (constant
//                      alpha) in platform/gdi/blit.
//  OverPremultiplied   AlphaBlend's premultiplied OVER: source + the rounded
//                      rest of the old value; colour glyphs (emoji) in
//                      platform/gdi/text_raster.
//  MixShift8           the renderer's own colour blend (render/pixel_ops:
//                      tints, filled rectangles, blended blocks). It divides
//                      by 256 and truncates, so full alpha turns 255 into 254;
//                      the card pictures were made with it and it is kept.
//  PremultiplyFloor    the PNG decoder's premultiply (imaging/png_decoder):
//                      rounded down, so alpha 0 clears and 255 keeps.
//  MeanRounded         the mean of an area of samples, to nearest, halves
//                      up: the area averages (imaging/area_average) of the
//                      dialog's preview and the scaled copies of a card.
//                      MeanRounder gives the same for many sums over one
//                      count, by a multiply instead of a divide.
//  MeanOfThreeFloor    the renderer's grey (render/pixel_ops): the mean of
//                      blue, green and red, truncated.
#include <cstdint>

namespace marrowby::platform {

constexpr std::uint32_t DivideBy255Rounded(std::uint32_t x) { return (x + 127) / 255; }

// (over * weight + under * (255 - weight)) / 255, rounded to nearest.
constexpr std::uint8_t MixRounded(std::uint32_t over, std::uint32_t under, std::uint32_t weight) {
  return std::uint8_t(DivideBy255Rounded(over * weight + under * (255 - weight)));
}

// source + under * (255 - alpha) / 255 rounded, held at 255 for a source
// that is brighter than its alpha allows.
constexpr std::uint8_t OverPremultiplied(std::uint32_t source, std::uint32_t under,
                                         std::uint32_t alpha) {
  const std::uint32_t sum = source + DivideBy255Rounded(under * (255 - alpha));
  return std::uint8_t(sum < 255 ? sum : 255);
}

// (under * (255 - alpha) + over * alpha) / 256, truncated.
constexpr std::uint32_t MixShift8(std::uint32_t under, std::uint32_t over, std::uint32_t alpha) {
  return (under * (255 - alpha) + over * alpha) >> 8;
}

// value * alpha / 255, truncated.
constexpr std::uint8_t PremultiplyFloor(std::uint32_t value, std::uint32_t alpha) {
  return std::uint8_t(value * alpha / 255);
}

// sum / count rounded to nearest, halves up.
constexpr std::uint8_t MeanRounded(std::uint32_t sum, std::uint32_t count) {
  return std::uint8_t((sum + count / 2) / count);
}

// MeanRounded(sum, count) for one count (1 to 2^24) and sums up to
// 255 * count: the quotient by a multiply with the reciprocal, then moved by
// one where the double's rounding put it beside the exact one. A divide per
// byte would cost more than the rest of an area average.
class MeanRounder {
 public:
  explicit constexpr MeanRounder(std::uint32_t count)
      : count_(count), half_(count / 2), reciprocal_(1.0 / count) {}
  constexpr std::uint8_t operator()(std::uint32_t sum) const {
    const std::uint32_t n = sum + half_;
    std::uint32_t q = static_cast<std::uint32_t>(n * reciprocal_);
    if (std::uint64_t{q} * count_ > n) {
      --q;
    } else if ((std::uint64_t{q} + 1) * count_ <= n) {
      ++q;
    }
    return std::uint8_t(q);
  }

 private:
  std::uint32_t count_;
  std::uint32_t half_;
  double reciprocal_;
};

// (a + b + c) / 3, truncated.
constexpr std::uint8_t MeanOfThreeFloor(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  return std::uint8_t((a + b + c) / 3);
}

}  // namespace marrowby::platform
