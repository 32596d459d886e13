#pragma once
// Scaled copies of a card (?width=N), JPEG at quality 85, for previews and
// chat apps. Two ways, with the same look:
//
// - Up to 960, by blocks: the template's copy at a whole factor (one that
//   divides both 1920 and 1080: 480 is 1/4) is kept, averaged down once; a
//   card repaints only the rectangles its texts can reach, at full size over
//   the template's own pixels there, and averages those blocks into the
//   copy. No card is made and nothing is decoded: a preview costs its texts
//   and a small encode. A width between whole factors takes the next larger
//   one and is stretched (area averaging) down to N.
// - Above 960, by decoding: the card is made whole and decoded smaller in the
//   DCT (libjpeg-turbo's scaling to the nearest size of at least N), then
//   stretched to N. Decoding the card is the dear part, tens of times a
//   preview by blocks, whatever the scale (docs/serve.md).
//
// The full-size rectangles that are repainted are each row's area (its
// rectangle down to the line's descent), widened to whole blocks and merged
// where they meet: a text is clipped to its area, so nothing outside them
// differs from the template.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "card/card_engine.h"
#include "card/card_file.h"
#include "card/card_fonts.h"
#include "card/card_request.h"
#include "imaging/image.h"
#include "platform/base/win_types.h"
#include "platform/resources/resources.h"
#include "render/render_gdi.h"

namespace marrowby::serve {

// The scaled card's height for a width: 16:9 rounded, at least 1.
int ScaledCardHeight(int width);

// The whole-block factor for a width (1920 / width), or 0 when there is none.
int WholeBlockFactor(int width);

// The full-size rectangles a card's texts may reach, widened to multiples of
// factor and merged until none overlap.
std::vector<platform::RECT> RepaintedRectangles(int factor);

// Rows of B, G, R, X (width x 4 bytes) to a size no larger, each target
// pixel the mean of the source area it covers, partly covered pixels weighted
// by their share, rounded to nearest; the fourth byte becomes 255.
void AreaScale(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* target,
               int width, int height);

class ScaledCardMaker {
 public:
  // The engine makes the cards the decoded way; templates and faces come
  // from the module (null: the executable's own).
  explicit ScaledCardMaker(CardEngine& engine, platform::HMODULE module = nullptr);
  ~ScaledCardMaker();
  ScaledCardMaker(const ScaledCardMaker&) = delete;
  ScaledCardMaker& operator=(const ScaledCardMaker&) = delete;

  // width from 1 to 1920. False when the card cannot be made.
  bool Make(const CardPlan& plan, int width, CardJpeg& jpeg);
  // Each way on its own, for the tests and the benchmark.
  // By blocks at factor (2 .. 120, dividing 1920 and 1080), then stretched to
  // width when that is less than 1920 / factor.
  bool MakeByBlocks(const CardPlan& plan, int factor, int width, CardJpeg& jpeg);
  bool MakeByDecoding(const CardPlan& plan, int width, CardJpeg& jpeg);

 private:
  // A template at one factor: its averaged copy and the full-size pixels of
  // the repainted rectangles.
  struct ScaledTemplate {
    int id = 0;
    int factor = 0;
    std::vector<std::uint8_t> scaled;  // B, G, R, X rows of width 1920/factor
    std::vector<platform::RECT> rectangles;
    std::vector<std::vector<std::uint8_t>> pieces;  // full-size pixels of each rectangle
  };
  const ScaledTemplate* Template(int id, int factor);

  CardEngine& engine_;
  platform::HMODULE module_;
  CardFontRegistrations fonts_;
  std::unique_ptr<IRender, RenderReleaser> renderer_;
  std::unique_ptr<IImage> piece_;  // repainted rectangle, reused
  std::list<ScaledTemplate> templates_;  // most recently used first
};

}  // namespace marrowby::serve
