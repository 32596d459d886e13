#include "imaging/area_average.h"

#include <algorithm>
#include <vector>

#include "platform/base/pixel_rounding.h"

namespace marrowby {

bool AverageBlocks(const std::uint8_t* source, std::size_t sourceStride, int width, int height,
                   int factor, std::uint8_t* target, std::size_t targetStride) {
  if (factor < 1 || factor > 256 || width < 0 || height < 0) return false;
  const int outWidth = width / factor;
  const std::uint32_t area = static_cast<std::uint32_t>(factor * factor);
  // Rows first, byte by byte (a loop the compiler vectorises; 256 rows of
  // 255 still fit 16 bits), then each block's columns.
  std::vector<std::uint16_t> columns(static_cast<std::size_t>(outWidth) * factor * 4);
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
      for (int c = 0; c < 4; ++c) out[c] = platform::MeanRounded(sum[c], area);
    }
  }
  return true;
}

// One axis after the other in exact integer weights: a target pixel t of n
// covers [t * source, (t + 1) * source) in units where a source pixel is n
// long, so each covered source pixel weighs its overlap in those units and
// a target pixel's weights add up to the source's length.
namespace {

struct Coverage {
  int first;                         // first source pixel
  std::vector<std::uint32_t> parts;  // its share and the next ones'
};

std::vector<Coverage> Coverages(int source, int target) {
  std::vector<Coverage> out(static_cast<std::size_t>(target));
  for (int t = 0; t < target; ++t) {
    const std::int64_t begin = std::int64_t{t} * source;
    const std::int64_t end = begin + source;
    Coverage& c = out[static_cast<std::size_t>(t)];
    c.first = static_cast<int>(begin / target);
    for (std::int64_t i = c.first; i * target < end; ++i) {
      const std::int64_t from = std::max(begin, i * target);
      const std::int64_t to = std::min(end, (i + 1) * target);
      c.parts.push_back(static_cast<std::uint32_t>(to - from));
    }
  }
  return out;
}

// A weighted sum is at most 255 times the source's area.
constexpr std::int64_t kMaxArea = std::int64_t{1920} * 1080;

}  // namespace

bool AverageArea(const std::uint8_t* source, std::size_t sourceStride, int sourceWidth,
                 int sourceHeight, std::uint8_t* target, std::size_t targetStride, int width,
                 int height) {
  if (width < 1 || height < 1 || width > sourceWidth || height > sourceHeight ||
      std::int64_t{sourceWidth} * sourceHeight > kMaxArea) {
    return false;
  }
  const std::vector<Coverage> across = Coverages(sourceWidth, width);
  const std::vector<Coverage> down = Coverages(sourceHeight, height);
  // Rows averaged across, each value times sourceWidth.
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * 3 * sourceHeight);
  for (int y = 0; y < sourceHeight; ++y) {
    const std::uint8_t* in = source + static_cast<std::size_t>(y) * sourceStride;
    std::uint32_t* out = rows.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, out += 3) {
      const Coverage& c = across[static_cast<std::size_t>(x)];
      std::uint32_t sum[3] = {};
      const std::uint8_t* pixel = in + static_cast<std::size_t>(c.first) * 4;
      for (const std::uint32_t part : c.parts) {
        for (int k = 0; k < 3; ++k) sum[k] += pixel[k] * part;
        pixel += 4;
      }
      for (int k = 0; k < 3; ++k) out[k] = sum[k];
    }
  }
  const platform::MeanRounder mean(static_cast<std::uint32_t>(sourceWidth * sourceHeight));
  for (int y = 0; y < height; ++y) {
    const Coverage& c = down[static_cast<std::size_t>(y)];
    std::uint8_t* out = target + static_cast<std::size_t>(y) * targetStride;
    for (int x = 0; x < width; ++x, out += 4) {
      std::uint32_t sum[3] = {};
      const std::uint32_t* value =
          rows.data() + (static_cast<std::size_t>(c.first) * width + x) * 3;
      for (const std::uint32_t part : c.parts) {
        for (int k = 0; k < 3; ++k) sum[k] += value[k] * part;
        value += static_cast<std::size_t>(width) * 3;
      }
      for (int k = 0; k < 3; ++k) out[k] = mean(sum[k]);
      out[3] = 255;
    }
  }
  return true;
}

}  // namespace marrowby
