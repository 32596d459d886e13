/*
 * Pins down the card's text layout against a copy written by hand. It checks which table rows each
 * mode draws and in what order, and each row's rectangle, face, size, colour and format. It also
 * checks the font GDI creates for each row and that CardTextFor pulls each row's text from a
 * CardPlan. The table is indexed by row minus one, which the numbering test keeps valid.
 */
#include "card/card_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/card_fonts.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"

namespace marrowby {
namespace {

// Row numbers of the items CardRowsForMode returns, kept in the order returned so that the drawing
// order is compared too.
std::vector<int> RowNumbers(CardMode mode) {
  std::vector<int> rows;
  for (const CardTextItem* item : CardRowsForMode(mode)) rows.push_back(item->row);
  return rows;
}

TEST(CardLayout, RowsPerModeInDrawingOrder) {
  EXPECT_EQ(RowNumbers(CardMode::Solo), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  // Duo and squad skip rows 2 to 6 but still open with row 1; squad adds rows 15 and 16 for the
  // third and fourth names.
  EXPECT_EQ(RowNumbers(CardMode::Duo), (std::vector<int>{1, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(RowNumbers(CardMode::Squad),
            (std::vector<int>{1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

// The card's layout written out once more, by hand from the card's
// description, so that a changed value in the code's table fails here.
struct ExpectedRow {
  int row;
  CardText text;
  platform::RECT rect;
  const char16_t* face;
  int height;
  int width;
  std::uint32_t colour;
  unsigned format;
};

void PrintTo(const ExpectedRow& row, std::ostream* out) { *out << "row " << row.row; }

constexpr const char16_t* kRudaFace = u"Ruda";
constexpr const char16_t* kOverpassFace = u"Overpass ExtraBold";

const ExpectedRow kExpected[] = {
    {1, CardText::Name1, {86, 60, 615, 133}, kRudaFace, 80, 0, 0xFFFFFFFF, 0},
    {2, CardText::KillText, {367, 300, 411, 348}, kOverpassFace, 58, 22, 0xFFFFFFFF, 1},
    {3, CardText::RewardTotal, {674, 300, 792, 348}, kOverpassFace, 58, 26, 0xFFFFFFFF, 0},
    {4, CardText::RankScore, {718, 390, 758, 415}, kOverpassFace, 30, 9, 0x00BCB8AD, 2},
    {5, CardText::KillScore, {718, 417, 758, 442}, kOverpassFace, 30, 9, 0x00BCB8AD, 2},
    {6, CardText::HealthScore, {718, 445, 758, 470}, kOverpassFace, 30, 9, 0x00BCB8AD, 2},
    {7, CardText::Name1, {832, 1057, 941, 1069}, kRudaFace, 15, 0, 0x004C4A49, 2},
    {8, CardText::Name1, {26, 23, 155, 35}, kRudaFace, 15, 0, 0x002B380C, 0},
    {9, CardText::Name2, {26, 60, 155, 72}, kRudaFace, 15, 0, 0x002B380C, 0},
    {10, CardText::KillText, {460, 300, 505, 346}, kOverpassFace, 58, 22, 0xFFFFFFFF, 1},
    {11, CardText::RewardTotal, {770, 300, 878, 348}, kOverpassFace, 58, 26, 0xFFFFFFFF, 0},
    {12, CardText::RankScore, {814, 390, 853, 415}, kOverpassFace, 30, 9, 0x00BCB8AD, 2},
    {13, CardText::KillScore, {814, 417, 853, 442}, kOverpassFace, 30, 9, 0x00BCB8AD, 2},
    {14, CardText::HealthScore, {814, 445, 853, 470}, kOverpassFace, 30, 9, 0x00BCB8AD, 2},
    {15, CardText::Name3, {26, 97, 155, 109}, kRudaFace, 15, 0, 0x002B380C, 0},
    {16, CardText::Name4, {26, 134, 155, 146}, kRudaFace, 15, 0, 0x002B380C, 0},
};

// Casts each UTF-16 unit to one char, which compares face names exactly only while they are ASCII,
// as both faces here are.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST(CardLayout, TheTableHoldsEachRowOfTheCard) {
  const auto& table = CardLayoutTable();
  ASSERT_EQ(table.size(), std::size(kExpected));
  for (const ExpectedRow& want : kExpected) {
    // Rows start at 1, so row n sits at index n minus 1.
    const CardTextItem& got = table[std::size_t(want.row - 1)];
    SCOPED_TRACE("row " + std::to_string(want.row));
    EXPECT_EQ(got.row, want.row);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.rect.left, want.rect.left);
    EXPECT_EQ(got.rect.top, want.rect.top);
    EXPECT_EQ(got.rect.right, want.rect.right);
    EXPECT_EQ(got.rect.bottom, want.rect.bottom);
    EXPECT_EQ(Narrow(CardFaceName(got.face)), Narrow(want.face));
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.colour, want.colour);
    EXPECT_EQ(got.format, want.format);
  }
}

// What CreateFontW was asked, read back as GDI reports it.
class CardRowFont : public ::testing::TestWithParam<ExpectedRow> {};

TEST_P(CardRowFont, IsTheCardsFixedRequest) {
  const auto& table = CardLayoutTable();
  const ExpectedRow& want = GetParam();
  const CardTextItem& item = table[std::size_t(want.row - 1)];
  // Built from the table's own face, height and width, so the request checked below is the one the
  // card draws with.
  platform::UniqueFont font = MakeCardFont(item.face, item.height, item.width);
  ASSERT_TRUE(font);
  platform::LOGFONTW logfont;
  // GetObjectW returns the number of bytes it wrote; anything short of the whole LOGFONTW would
  // leave fields below unread.
  ASSERT_EQ(platform::GetObjectW(font.get(), sizeof logfont, &logfont), int(sizeof logfont));
  // release gives up ownership before the explicit delete, so the handle is freed once and the
  // delete's result can be checked.
  EXPECT_TRUE(platform::DeleteObject(font.release()));
  // The fields are read from the copy taken above, so the font being gone no longer matters.
  EXPECT_EQ(logfont.lfHeight, want.height);
  EXPECT_EQ(logfont.lfWidth, want.width);
  EXPECT_EQ(logfont.lfEscapement, 0);
  EXPECT_EQ(logfont.lfOrientation, 0);
  EXPECT_EQ(logfont.lfWeight, 400);
  EXPECT_EQ(logfont.lfItalic, 0);
  EXPECT_EQ(logfont.lfUnderline, 0);
  EXPECT_EQ(logfont.lfStrikeOut, 0);
  EXPECT_EQ(logfont.lfCharSet, 0);  // ANSI
  EXPECT_EQ(logfont.lfOutPrecision, 0);
  EXPECT_EQ(logfont.lfClipPrecision, 0);
  EXPECT_EQ(logfont.lfQuality, 0);
  EXPECT_EQ(logfont.lfPitchAndFamily, 0x20);  // Swiss, default pitch
  EXPECT_EQ(Narrow(logfont.lfFaceName), Narrow(want.face));
}

INSTANTIATE_TEST_SUITE_P(EveryRow, CardRowFont, ::testing::ValuesIn(kExpected),
                         [](const ::testing::TestParamInfo<ExpectedRow>& info) {
                           // Gives test names such as row1 and row16.
                           return "row" + std::to_string(info.param.row);
                         });

TEST(CardLayout, TableRowsAreNumberedInOrderAndInsideTheCanvas) {
  const auto& table = CardLayoutTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CardTextItem& item = table[i];
    // Holds the index-to-row rule that the other tests lean on.
    EXPECT_EQ(item.row, int(i) + 1);
    EXPECT_LT(item.rect.left, item.rect.right) << "row " << item.row;
    EXPECT_LT(item.rect.top, item.rect.bottom) << "row " << item.row;
    EXPECT_GE(item.rect.left, 0);
    EXPECT_LE(item.rect.right, kCardWidth);
    EXPECT_LE(item.rect.bottom, kCardHeight);
  }
}

TEST(CardLayout, TextsComeFromThePlanInCardOrder) {
  CardPlan plan;
  // Names 3 and 4 carry their own labels, so rows 15 and 16 show that they take the third and
  // fourth entries.
  plan.playerNames = {u"one", u"two", u"field ID4", u"field ID3"};
  plan.killText = u"007";
  plan.killScore = 58;
  plan.rankScore = 143;
  plan.healthScore = 80;
  plan.rewardTotal = 281;

  struct Case {
    int row;
    std::u16string expected;
  };
  // Numbers come back as plain decimal text, so rewardTotal 281 gives u"281". killText is passed
  // through as given, leading zeros included.
  const Case cases[] = {
      {1, u"one"},   {2, u"007"},  {3, u"281"},       {4, u"143"},       {5, u"58"},
      {6, u"80"},    {7, u"one"},  {8, u"one"},       {9, u"two"},       {10, u"007"},
      {11, u"281"},  {12, u"143"}, {13, u"58"},       {14, u"80"},       {15, u"field ID4"},
      {16, u"field ID3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CardTextFor(plan, CardLayoutTable()[c.row - 1].text), c.expected) << "row " << c.row;
  }
}

}  // namespace
}  // namespace marrowby
