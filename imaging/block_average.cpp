/*
 * Shrinks B, G, R, X rows by a whole factor. For each output row, the factor source rows are added
 * byte by byte into 16-bit column totals, and then each block's factor columns are added into
 * 32-bit sums and divided by factor squared with platform::MeanRounded.
 */
#include "imaging/block_average.h"

#include <algorithm>
#include <vector>

#include "platform/base/pixel_rounding.h"

namespace marrowby {

bool AverageBlocks(const std::uint8_t* source, std::size_t sourceStride, int width, int height,
                   int factor, std::uint8_t* target, std::size_t targetStride) {
  if (factor < 1 || factor > 256 || width < 0 || height < 0) return false;
  // Columns left over are never read: width 10 with factor 3 gives 3 output pixels, and source
  // column 9 is skipped.
  const int outWidth = width / factor;
  const std::uint32_t area = static_cast<std::uint32_t>(factor * factor);
  // Rows first, byte by byte (a loop the compiler vectorises; 256 rows of
  // 255 still fit 16 bits), then each block's columns.
  std::vector<std::uint16_t> columns(static_cast<std::size_t>(outWidth) * factor * 4);
  // Rows left over are skipped the same way: height 7 with factor 2 gives 3 output rows.
  for (int y = 0; y < height / factor; ++y) {
    std::fill(columns.begin(), columns.end(), std::uint16_t{0});
    for (int dy = 0; dy < factor; ++dy) {
      const std::uint8_t* row = source + (static_cast<std::size_t>(y) * factor + dy) * sourceStride;
      for (std::size_t i = 0; i < columns.size(); ++i) columns[i] += row[i];
    }
    std::uint8_t* out = target + static_cast<std::size_t>(y) * targetStride;
    const std::uint16_t* block = columns.data();
    for (int x = 0; x < outWidth; ++x, out += 4) {
      std::uint32_t sum[4] = {};
      for (int dx = 0; dx < factor; ++dx, block += 4) {
        for (int c = 0; c < 4; ++c) sum[c] += block[c];
      }
      // The largest sum is 256 x 256 x 255, which fits 32 bits.
      for (int c = 0; c < 4; ++c) out[c] = platform::MeanRounded(sum[c], area);
    }
  }
  return true;
}

}  // namespace marrowby
