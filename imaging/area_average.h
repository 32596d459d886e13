#pragma once
// Shrinking B, G, R, X rows by area averaging: each target pixel is the mean
// of the source area it covers, to nearest with halves up
// (platform::MeanRounded). It is what a halftone stretch computes, and the
// one shrink of the dialog's preview and the card's scaled copies.
//
// Two forms of the same mean: AverageBlocks for a whole factor (each
// factor x factor block, all four bytes), AverageArea for any smaller size
// (partly covered pixels weighted by their share, the fourth byte 255).
#include <cstddef>
#include <cstdint>

namespace marrowby {

// Averages the whole blocks of a width x height area (a remainder of fewer
// than factor columns or rows is left out) into rows of width / factor
// pixels. factor runs from 1 to 256; anything else writes nothing and
// returns false.
bool AverageBlocks(const std::uint8_t* source, std::size_t sourceStride, int width, int height,
                   int factor, std::uint8_t* target, std::size_t targetStride);

// Averages a sourceWidth x sourceHeight area (at most 1920 x 1080 pixels'
// worth, so that a weighted sum fits 32 bits) into width x height, each no
// larger than the source's and at least 1. Anything else writes nothing and
// returns false.
bool AverageArea(const std::uint8_t* source, std::size_t sourceStride, int sourceWidth,
                 int sourceHeight, std::uint8_t* target, std::size_t targetStride, int width,
                 int height);

}  // namespace marrowby
