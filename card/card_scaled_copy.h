#pragma once
// Scaled copies of a card (a service's ?width=N), JPEG at quality 85, for
// previews and chat apps, made by the engine (CardEngine::MakeScaledCard).
// Two ways, with the same look:
//
// - Up to 960, by blocks: the template's copy at a whole factor (one that
//   divides both 1920 and 1080: 480 is 1/4) is kept, averaged down once; a
//   card repaints only the rectangles its texts can reach, at full size over
//   the template's own pixels there, and averages those blocks into the
//   copy. No card is made and nothing is decoded: a copy costs its texts and
//   a small encode. A width between whole factors takes the next larger one
//   and is averaged down to N (imaging/area_average).
// - Above 960, by decoding: the card is made whole and decoded smaller in the
//   DCT (libjpeg-turbo's scaling to the nearest size of at least N), then
//   averaged down to N. Decoding the card is the dear part, tens of times a
//   copy by blocks, whatever the scale (docs/serve.md).
//
// The full-size rectangles that are repainted are each row's area (its
// rectangle down to the line's descent), widened to whole blocks and merged
// where they meet (card_covered_areas.h): a text is clipped to its area, so
// nothing outside them differs from the template.
#include <cstdint>
#include <vector>

#include "card/card_file.h"
#include "card/card_request.h"
#include "imaging/image.h"
#include "platform/base/win_types.h"
#include "platform/resources/resources.h"
#include "render/render_gdi.h"

namespace marrowby {

// The scaled card's height for a width: 16:9 rounded, at least 1.
int ScaledCardHeight(int width);

// The whole-block factor for a width (1920 / width), or 0 when there is none.
int WholeBlockFactor(int width);

// The factor a copy of this width is made by blocks at: the smallest
// whole-block copy at least as wide; 0 above 960, where there is none but
// the card itself.
int ScaledCardFactor(int width);

// The full-size rectangles a card's texts may reach, widened to multiples of
// factor and merged until none overlap.
std::vector<platform::RECT> RepaintedRectangles(int factor);

// A template at one factor: its averaged copy and the full-size pixels of
// the repainted rectangles.
struct ScaledTemplate {
  int id = 0;
  int factor = 0;
  std::vector<std::uint8_t> scaled;  // B, G, R, X rows of width 1920/factor
  std::vector<platform::RECT> rectangles;
  std::vector<std::vector<std::uint8_t>> pieces;  // full-size pixels of each rectangle
};

// The template's resource `id` (a 1920 x 1080 PNG) at factor (2 .. 120,
// dividing 1920 and 1080); false when it cannot be loaded.
bool LoadScaledTemplate(platform::HMODULE module, int id, int factor, ScaledTemplate& made);

// The card by blocks from its template at the factor, averaged down to width
// when that is less than 1920 / factor. The rows are drawn with `renderer`
// into `piece`, a scratch image reused between cards.
bool MakeScaledCardByBlocks(const CardPlan& plan, const ScaledTemplate& scaled, int width,
                            IRender& renderer, IImage& piece, CardJpeg& jpeg);

// The full card decoded smaller and averaged down to width.
bool ScaleCardByDecoding(const CardJpeg& full, int width, CardJpeg& jpeg);

}  // namespace marrowby
