#pragma once
// Points sampled along a line for the image's colour probes. With
// dx = x1 - x0 and dy = y1 - y0 (signed), the natural step count is
// max(dx, dy) -- not of their absolute values, so a line running left and up
// has a negative count and samples nothing. Point i of n is
// (x0 + i * dx / n, y0 + i * dy / n), division truncating towards zero; the
// end point itself is never sampled.
#include <cstdint>

namespace marrowby {

struct LinePoint {
  int x = 0;
  int y = 0;
};

class LineSampling {
 public:
  LineSampling(int x0, int y0, int x1, int y1)
      : x0_(x0),
        y0_(y0),
        dx_(std::int64_t{x1} - x0),
        dy_(std::int64_t{y1} - y0),
        steps_(dx_ > dy_ ? dx_ : dy_) {}

  // max(dx, dy); may be zero or negative.
  std::int64_t NaturalSteps() const { return steps_; }

  // Point i of a walk of n steps (n >= 1, 0 <= i < n). It lies between the
  // two ends, so it fits an int; the product i * d needs more than 64 bits
  // for lines spanning the whole int range.
  LinePoint At(std::int64_t i, std::int64_t n) const {
    return {static_cast<int>(x0_ + Scaled(i, dx_, n)), static_cast<int>(y0_ + Scaled(i, dy_, n))};
  }

 private:
  static std::int64_t Scaled(std::int64_t i, std::int64_t d, std::int64_t n) {
    __extension__ using Wide = __int128;
    return static_cast<std::int64_t>(Wide{i} * d / n);
  }

  int x0_;
  int y0_;
  std::int64_t dx_;
  std::int64_t dy_;
  std::int64_t steps_;
};

}  // namespace marrowby
