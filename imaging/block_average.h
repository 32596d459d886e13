#pragma once
// Whole-factor shrinking of B, G, R, X rows: each factor x factor block
// becomes its mean, halves rounded up (platform::MeanRounded). It is the
// area average a halftone stretch gives when the factor is whole, and the
// one shrink the dialog's preview and the service's scaled cards share.
#include <cstddef>
#include <cstdint>

namespace marrowby {

// Averages the whole blocks of a width x height area (a remainder of fewer
// than factor columns or rows is left out) into rows of width / factor
// pixels. factor runs from 1 to 256; anything else writes nothing and
// returns false.
bool AverageBlocks(const std::uint8_t* source, std::size_t sourceStride, int width, int height,
                   int factor, std::uint8_t* target, std::size_t targetStride);

}  // namespace marrowby
