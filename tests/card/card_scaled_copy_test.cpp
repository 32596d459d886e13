// Scaled copies: the way by blocks repaints only rectangles that hold every
// text, and gives the picture the way by decoding gives (the card made
// whole, then scaled).
#include "card/card_scaled_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "card/card_engine.h"
#include "card/card_layout.h"
#include "imaging/jpeg_codec.h"
#include "tests/support/picture_compare.h"

namespace marrowby {
namespace {

bool Inside(const platform::RECT& inner, const platform::RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

TEST(ScaledCard, RepaintedRectanglesHoldEveryRowOnTheBlockGrid) {
  for (const int factor : {2, 3, 4, 5, 8, 12, 24, 60, 120}) {
    SCOPED_TRACE(factor);
    const std::vector<platform::RECT> rects = RepaintedRectangles(factor);
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const platform::RECT& r = rects[i];
      EXPECT_EQ(r.left % factor, 0);
      EXPECT_EQ(r.top % factor, 0);
      EXPECT_EQ(r.right % factor, 0);
      EXPECT_EQ(r.bottom % factor, 0);
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const platform::RECT& s = rects[j];
        EXPECT_FALSE(r.left < s.right && s.left < r.right && r.top < s.bottom && s.top < r.bottom)
            << "rectangles " << i << " and " << j << " overlap";
      }
    }
    // The area, not the rectangle: descents hang below it.
    for (const CardTextItem& item : CardLayoutTable()) {
      int holders = 0;
      for (const platform::RECT& r : rects) holders += Inside(CardRowArea(item), r) ? 1 : 0;
      EXPECT_EQ(holders, 1) << "row " << item.row;
    }
  }
}

TEST(ScaledCard, WidthsAndHeights) {
  EXPECT_EQ(ScaledCardHeight(480), 270);
  EXPECT_EQ(ScaledCardHeight(500), 281);
  EXPECT_EQ(ScaledCardHeight(64), 36);
  EXPECT_EQ(ScaledCardHeight(1920), 1080);
  EXPECT_EQ(WholeBlockFactor(480), 4);
  EXPECT_EQ(WholeBlockFactor(640), 3);
  EXPECT_EQ(WholeBlockFactor(500), 0);
  EXPECT_EQ(WholeBlockFactor(1280), 0);  // 1.5
  EXPECT_EQ(WholeBlockFactor(768), 0);   // 2.5
  // By blocks from the smallest whole-factor copy at least as wide.
  EXPECT_EQ(ScaledCardFactor(480), 4);
  EXPECT_EQ(ScaledCardFactor(500), 3);
  EXPECT_EQ(ScaledCardFactor(64), 30);
  EXPECT_EQ(ScaledCardFactor(960), 2);
  EXPECT_EQ(ScaledCardFactor(961), 0);
}

struct Decoded {
  std::unique_ptr<std::uint8_t, decltype(&std::free)> pixels{nullptr, &std::free};
  int width = 0;
  int height = 0;
  test::PictureView view() const {
    return {pixels.get(), width, height, static_cast<std::size_t>(width) * 4};
  }
};

Decoded Decode(const CardJpeg& jpeg) {
  const std::vector<std::uint8_t> bytes = jpeg.Joined();
  Decoded out;
  std::uint8_t* pixels = nullptr;
  int bits = 0;
  if (DecodeJpeg(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &pixels, &out.width,
                 &out.height, &bits)) {
    out.pixels.reset(pixels);
  }
  return out;
}

TEST(ScaledCard, ByBlocksLooksLikeTheWholeCardScaled) {
  CardEngine engine;
  CardRequest request;
  request.playerNames = {u"Tavi_小明", u"Rook", u"夜行者", u"Mika"};
  request.killText = u"12";
  struct Case {
    CardMode mode;
    std::int64_t time;
    int width;
  };
  // Squad at 0 and 1 takes both squad templates; 500 lies between factors.
  const Case cases[] = {{CardMode::Solo, 0, 480}, {CardMode::Duo, 0, 480},
                        {CardMode::Squad, 0, 480}, {CardMode::Squad, 1, 240},
                        {CardMode::Squad, 1, 500}};
  for (const Case& c : cases) {
    request.mode = c.mode;
    const CardPlan plan = PlanCard(request, c.time);
    const std::string name = "scaled_" + std::to_string(int(c.mode)) + "_" + std::to_string(c.width);
    SCOPED_TRACE(name);
    CardJpeg byBlocks;
    CardJpeg byDecoding;
    ASSERT_TRUE(engine.MakeScaledCard(plan, c.width, byBlocks));
    ASSERT_TRUE(engine.MakeScaledCardByDecoding(plan, c.width, byDecoding));
    const Decoded a = Decode(byBlocks);
    const Decoded b = Decode(byDecoding);
    ASSERT_TRUE(a.pixels && b.pixels);
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, ScaledCardHeight(c.width));
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    // Two JPEG generations and two averagings apart; a text left out or put
    // in the wrong place differs by far more. Between whole factors the two
    // ways stretch from different sizes, which shows on every sharp edge.
    const bool whole = WholeBlockFactor(c.width) != 0;
    EXPECT_TRUE(test::PicturesMatch(a.view(), b.view(), name,
                                    whole ? test::Tolerance{48, 0.01, 16}
                                          : test::Tolerance{96, 0.02, 24}));
  }
}

}  // namespace
}  // namespace marrowby
