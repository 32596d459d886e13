#pragma once
// The areas a card repaints: each text row covers a rectangle (the segments
// its ink reaches in the coded composer, its area widened to whole blocks
// in a scaled copy), and rectangles that overlap are merged into one, so
// that rows sharing pixels are drawn over each other as on the whole canvas.
#include <cstddef>
#include <vector>

#include "platform/base/rect.h"

namespace marrowby {

struct CoveredArea {
  platform::RECT box;
  std::vector<std::size_t> rows;  // the rows that cover it, by index, ascending
};

// Merges until no two boxes overlap: a merged box is the bounds of both and
// holds both's rows. Boxes on a grid stay on it.
std::vector<CoveredArea> MergeCoveredAreas(std::vector<CoveredArea> areas);

}  // namespace marrowby
