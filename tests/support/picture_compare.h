#pragma once
// Comparing a picture drawn by a test with a committed golden PNG.
//
// Goldens live in the source tree. MARROWBY_UPDATE_GOLDEN=1 makes a run write
// every golden it compares with instead of comparing. On a mismatch (or a
// missing golden) the actual picture and an amplified diff go to
// $MARROWBY_TEST_OUTPUT, or <build>/test-output when that is unset, and the
// failure message names both files.
#include <cstddef>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/win_types.h"

namespace marrowby::test {

// Rows of 32-bit pixels, bytes B, G, R, A, not owned.
struct PictureView {
  const std::uint8_t* bgra = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;  // bytes from one row to the next

  // The part inside `rect`; an empty view when `rect` is empty or does not
  // lie wholly inside the picture, which no comparison accepts.
  PictureView Crop(const platform::RECT& rect) const;
};

// How far a picture may stray from its golden. A pixel differs when one of
// its channels (alpha included) is off by more than `noise`; the pictures
// match when no channel anywhere is off by more than `worst` and at most
// `share` (0..1) of the pixels differ.
struct Tolerance {
  int worst = 0;
  double share = 0.0;
  int noise = 0;
};

// Compares `actual` with the PNG at `golden`, a path relative to the source
// tree. Both are compared premultiplied, as they would show on a backdrop.
// The output files take the golden's path under the output folder.
::testing::AssertionResult MatchesGolden(PictureView actual, const std::string& golden,
                                         Tolerance tolerance);

// The same comparison between two pictures in memory; on a mismatch the
// output files are <name>.actual.png and <name>.diff.png.
::testing::AssertionResult PicturesMatch(PictureView actual, PictureView expected,
                                         const std::string& name, Tolerance tolerance);

}  // namespace marrowby::test
