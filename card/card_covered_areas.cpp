/*
 * Merges overlapping areas pairwise, restarting after each join because the grown box may now meet
 * areas already passed, until no pair overlaps.
 */
#include "card/card_covered_areas.h"

#include <algorithm>

namespace marrowby {

std::vector<CoveredArea> MergeCoveredAreas(std::vector<CoveredArea> areas) {
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < areas.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < areas.size() && !merged; ++j) {
        if (!platform::Intersects(areas[i].box, areas[j].box)) continue;
        areas[i].box = platform::Bounds(areas[i].box, areas[j].box);
        areas[i].rows.insert(areas[i].rows.end(), areas[j].rows.begin(), areas[j].rows.end());
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
    }
  }
  // Appended rows arrive out of order, so each list is sorted back into drawing order.
  for (CoveredArea& area : areas) std::sort(area.rows.begin(), area.rows.end());
  return areas;
}

}  // namespace marrowby
