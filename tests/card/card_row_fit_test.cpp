// Every text a row accepts is drawn whole: nothing hanging below the
// baseline is cut, and a text wider than the row is condensed to fit (down
// to half its width; beyond that it is clipped, its beginning kept).
#include "card/card_row_fit.h"

#include <gtest/gtest.h>

#include "card/card_text_fits.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "card/card_composer.h"
#include "card/card_fonts.h"
#include "card/card_layout.h"
#include "imaging/image.h"
#include "platform/gdi/gdi_types.h"
#include "render/render_gdi.h"

namespace marrowby {
namespace {

constexpr int kMargin = 40;  // around the row in the test's bitmap

struct RowText {
  const char* what;
  std::u16string text;
};

const RowText kTexts[] = {
    {"descenders", u"gjpqy_ç"},
    {"kills_negative", u"-3"},
    {"kills_zeros", u"007"},
    {"kills_letter", u"5x"},
    {"kills_exponent", u"1e3"},
    {"kills_long", u"5aaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {"cjk_13", u"星河守望者星河守望者星河守"},
    {"w_13", u"WWWWWWWWWWWWW"},
    {"long_teammate", u"VeryLongTeammateName_01"},
    {"far_too_long", std::u16string(80, u'W')},
    {"far_too_long_hebrew", std::u16string(80, u'ש')},
};

// The name rows and the kill count's two rows, as the layout has them.
const int kRows[] = {1, 2, 7, 8, 9, 10, 15, 16};

class CardRowTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(renderer_, nullptr);
    ASSERT_NE(fonts_.ruda(), nullptr);
    ASSERT_NE(fonts_.overpass(), nullptr);
  }

  // The line's width with the row's face and height at `width`.
  int LineWidth(const CardTextItem& item, const std::u16string& text, int width) {
    const platform::UniqueFont font = MakeCardFont(item.face, item.height, width);
    platform::RECT box{0, 0, 0, 0};
    renderer_->MeasureText(&box, text.c_str(), int(text.size()), font.get(), 0);
    return box.right - box.left;
  }

  // A dark bitmap around the row, the row moved by (dx, dy) into it.
  std::unique_ptr<IImage> Blank(const CardTextItem& item) {
    std::unique_ptr<IImage> image(CreateImage());
    const int width = item.rect.right - item.rect.left + 2 * kMargin;
    const int height = item.height + 2 * kMargin;
    EXPECT_TRUE(image->Create(width, height, 32, nullptr));
    std::memset(image->GetBits(), 0x20, std::size_t(width) * height * 4);
    return image;
  }

  std::unique_ptr<IRender, RenderReleaser> renderer_{CreateRenderGDI()};
  CardFontRegistrations fonts_ = RegisterCardFonts(platform::GetModuleHandleW(nullptr));
};

CardPlan PlanShowing(const std::u16string& text) {
  CardPlan plan;
  plan.mode = CardMode::Squad;
  plan.playerNames = {text, text, text, text};
  plan.killText = text;
  return plan;
}

bool SameColour(const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, 3) == 0; }

TEST_F(CardRowTexts, EachRowDrawsItsTextWholeCondensedOnlyWhereItMust) {
  for (const int number : kRows) {
    const CardTextItem& item = CardLayoutTable()[std::size_t(number - 1)];
    const int room = item.rect.right - item.rect.left;
    for (const RowText& c : kTexts) {
      SCOPED_TRACE("row " + std::to_string(number) + ", " + c.what);
      // The width: the row's own when the text fits; else the largest whose
      // line fits, unless that keeps less than half the line: then the
      // narrowest that keeps half, drawn from where the line is read first.
      const CardRowFit fit = FitCardRow(*renderer_, item, c.text);
      const int width = fit.width;
      const int natural = LineWidth(item, c.text, item.width);
      const int line = LineWidth(item, c.text, width);
      if (natural <= room) {
        EXPECT_EQ(width, item.width);
        EXPECT_EQ(fit.format, item.format);
        EXPECT_EQ(fit.fit, CardTextFit::Fits);
      } else if (2 * line >= natural && line <= room) {
        EXPECT_GT(LineWidth(item, c.text, width + 1), room) << "condensed more than needed";
        EXPECT_EQ(fit.format, item.format);
        EXPECT_EQ(fit.fit, CardTextFit::Condensed);
      } else {
        EXPECT_EQ(fit.fit, CardTextFit::Clipped);
        EXPECT_GE(2 * line, natural);
        if (width > 1) {
          EXPECT_LT(2 * LineWidth(item, c.text, width - 1), natural) << "not condensed to half";
        }
        EXPECT_GT(line, room);
        const bool hebrew = c.text.front() == u'ש';
        EXPECT_EQ(fit.format, hebrew ? platform::DT_RIGHT : platform::DT_LEFT);
      }

      // The row's pixels: within its left and right edges, exactly those of
      // the same line drawn unclipped; outside them, none.
      const int dx = kMargin - item.rect.left;
      const int dy = kMargin - item.rect.top;
      const auto drawn = Blank(item);
      {
        const ScopedImageBinding binding(*renderer_, drawn.get());
        PaintCardRow(*renderer_, PlanShowing(c.text), item, dx, dy);
      }
      const auto unclipped = Blank(item);
      {
        const ScopedImageBinding binding(*renderer_, unclipped.get());
        const platform::UniqueFont font = MakeCardFont(item.face, item.height, width);
        renderer_->SetTextColor(item.colour);
        const platform::RECT rect{item.rect.left + dx, item.rect.top + dy, item.rect.right + dx,
                                  item.rect.bottom + dy};
        renderer_->DrawText(rect, c.text.c_str(), int(c.text.size()), font.get(),
                            fit.format | platform::DT_NOCLIP);
      }
      const auto blank = Blank(item);
      const int w = drawn->GetWidth();
      int inked = 0, differing = 0, outside = 0;
      for (int y = 0; y < drawn->GetHeight(); ++y) {
        for (int x = 0; x < w; ++x) {
          const std::size_t i = (std::size_t(y) * w + x) * 4;
          const bool within = x >= kMargin && x < kMargin + room;
          const std::uint8_t* expected = within ? unclipped->GetBits() + i : blank->GetBits() + i;
          if (!SameColour(drawn->GetBits() + i, expected)) (within ? differing : outside)++;
          inked += within && !SameColour(drawn->GetBits() + i, blank->GetBits() + i);
        }
      }
      EXPECT_GT(inked, 0);
      EXPECT_EQ(differing, 0) << "pixels cut (or added) within the row's edges";
      EXPECT_EQ(outside, 0) << "pixels past the row's edges";
    }
  }
}

// Each typed field is named once, by the worst of its rows, only when it
// does not fit: "5 kills lol" is drawn "5 kill" in the kill row; the first
// name shows in three rows; a name the mode does not draw is not judged.
TEST_F(CardRowTexts, FieldsThatDoNotFitAreNamedByTheirWorstRow) {
  struct Case {
    const char* what;
    CardMode mode;
    std::u16string name1, name2, kills;
    std::vector<CardFieldFit> expected;
  };
  const std::u16string wide(60, u'W');
  const Case cases[] = {
      {"all fit", CardMode::Squad, u"Tavi", u"Rook", u"12", {}},
      {"kills cut", CardMode::Solo, u"Tavi", u"", u"5 kills lol",
       {{CardField::Kills, CardTextFit::Clipped}}},
      {"kills cut in duo's row too", CardMode::Duo, u"Tavi", u"Rook", u"5 kills lol",
       {{CardField::Kills, CardTextFit::Clipped}}},
      {"a teammate condensed", CardMode::Duo, u"Tavi", u"VeryLongTeammateName_01", u"3",
       {{CardField::Name2, CardTextFit::Condensed}}},
      {"a teammate cut, first name condensed in the small rows", CardMode::Squad,
       u"WWWWWWWWWWWWW", wide, u"3",
       {{CardField::Name1, CardTextFit::Condensed}, {CardField::Name2, CardTextFit::Clipped}}},
      {"solo draws no teammate", CardMode::Solo, u"Tavi", wide, u"3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardPlan plan;
    plan.mode = c.mode;
    plan.playerNames = {c.name1, c.name2, u"", u""};
    plan.killText = c.kills;
    plan.rewardTotal = 346;
    plan.rankScore = 185;
    plan.killScore = 61;
    plan.healthScore = 100;
    const std::vector<CardFieldFit> fits = FitCardTexts(*renderer_, plan);
    ASSERT_EQ(fits.size(), c.expected.size());
    for (std::size_t i = 0; i < fits.size(); ++i) {
      EXPECT_EQ(fits[i].field, c.expected[i].field) << i;
      EXPECT_EQ(fits[i].fit, c.expected[i].fit) << i;
    }
  }
}

}  // namespace
}  // namespace marrowby
