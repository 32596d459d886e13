// A card-like picture end to end: a template copied onto a full-size canvas
// and the squad card's eleven text rows drawn over it. Saved under the build
// folder (test-output/render_card_squad.jpg) for a look by eye.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"
#include "surface.h"

namespace marrowby {
namespace {

using platform::RECT;

// One text row: the string, the rectangle it is drawn in and must keep its ink inside, the face
// plus the height and width passed to CreateFontW, the text colour, and the format flags given to
// DrawText.
struct Row {
  const char16_t* text;
  RECT rect;
  const char16_t* face;
  int height, width;
  std::uint32_t colour;
  platform::UINT format;
};

// The rectangle is half-open, so a pixel on the right or bottom edge falls outside.
bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Reads a font from the source tree and registers it in memory for this process, so CreateFontW
// can find its face by name; an unreadable or empty file gives nullptr and registers nothing.
platform::HANDLE RegisterFont(const std::string& file) {
  std::ifstream in(std::string(MARROWBY_SOURCE_DIR) + "/resources/fonts/" + file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  platform::DWORD faces = 0;
  return bytes.empty()
             ? nullptr
             : platform::AddFontMemResourceEx(
                   bytes.data(), static_cast<platform::DWORD>(bytes.size()), nullptr, &faces);
}

TEST(CardPicture, SquadRowsStayInTheirRectanglesAndTheCanvasStaysOpaque) {
  const std::vector<Row> rows = {
      {u"Kestrel_07", {86, 60, 615, 133}, u"Ruda", 80, 0, 0xFFFFFFFF, 0},
      {u"Kestrel_07", {832, 1057, 941, 1069}, u"Ruda", 15, 0, 0x004C4A49, 2},
      {u"Kestrel_07", {26, 23, 155, 35}, u"Ruda", 15, 0, 0x002B380C, 0},
      {u"小明同学", {26, 60, 155, 72}, u"Ruda", 15, 0, 0x002B380C, 0},
      {u"12", {460, 300, 505, 346}, u"Overpass ExtraBold", 58, 22, 0xFFFFFFFF, 1},
      {u"3456", {770, 300, 878, 348}, u"Overpass ExtraBold", 58, 26, 0xFFFFFFFF, 0},
      {u"300", {814, 390, 853, 415}, u"Overpass ExtraBold", 30, 9, 0x00BCB8AD, 2},
      {u"120", {814, 417, 853, 442}, u"Overpass ExtraBold", 30, 9, 0x00BCB8AD, 2},
      {u"85", {814, 445, 853, 470}, u"Overpass ExtraBold", 30, 9, 0x00BCB8AD, 2},
      {u"Fenwick", {26, 97, 155, 109}, u"Ruda", 15, 0, 0x002B380C, 0},
      {u"Wren", {26, 134, 155, 146}, u"Ruda", 15, 0, 0x002B380C, 0},
  };
  const platform::HANDLE ruda = RegisterFont("Ruda-Bold.ttf");
  const platform::HANDLE overpass = RegisterFont("Overpass-ExtraBold.ttf");
  ASSERT_NE(ruda, nullptr);
  ASSERT_NE(overpass, nullptr);

  std::unique_ptr<IImage> templ(CreateImage());
  const std::string templatePath =
      std::string(MARROWBY_SOURCE_DIR) + "/resources/templates/template_144.jpg";
  ASSERT_TRUE(templ->LoadFromFileA(templatePath.c_str()));
  // The full-canvas copy covers the template exactly only at 1920x1080, which the pixel loop below
  // assumes.
  ASSERT_EQ(templ->GetWidth(), 1920);
  ASSERT_EQ(templ->GetHeight(), 1080);

  test::Surface card(1920, 1080, 0);
  card.render->DrawBitmap({0, 0, 1920, 1080}, templ->GetBitmap(), false, 255);
  const test::Words background = card.Pixels();
  // The copy must match the template pixel for pixel, so any later difference is ink from a text
  // row.
  ASSERT_TRUE(background == test::Snapshot(*templ));

  for (const Row& row : rows) {
    card.render->SetTextColor(row.colour);
    const platform::HFONT font = platform::CreateFontW(
        row.height, row.width, 0, 0, platform::FW_NORMAL, 0, 0, 0, platform::ANSI_CHARSET,
        platform::OUT_DEFAULT_PRECIS, platform::CLIP_DEFAULT_PRECIS, platform::DEFAULT_QUALITY,
        platform::DEFAULT_PITCH | platform::FF_SWISS, row.face);
    // A count of -1 means the whole string; a positive return is taken as text having been drawn.
    EXPECT_GT(card.render->DrawText(row.rect, row.text, -1, font, row.format), 0);
    platform::DeleteObject(font);
  }

  const test::Words drawn = card.Pixels();
  std::vector<int> changed(rows.size(), 0);
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
      const std::uint32_t word = drawn[y * 1920 + x];
      // Every pixel, changed or not, must stay fully opaque after drawing.
      ASSERT_EQ(word >> 24, 0xFFu) << x << "," << y;
      if (word == background[y * 1920 + x]) continue;
      bool inRow = false;
      // Rows overlap, such as the first and fourth around x 86 to 155 and y 60 to 72, so a pixel
      // counts for every row that holds it instead of stopping at the first.
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (Inside(rows[i].rect, x, y)) {
          inRow = true;
          ++changed[i];
        }
      }
      ASSERT_TRUE(inRow) << "ink outside every row at " << x << "," << y;
    }
  }
  // Each row must account for more than 10 changed pixels inside its own rectangle.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_GT(changed[i], 10) << "row " << i;

  const std::filesystem::path out = std::filesystem::path(MARROWBY_BINARY_DIR) / "test-output";
  std::filesystem::create_directories(out);
  EXPECT_TRUE(card.image->SaveJpegToFileA((out / "render_card_squad.jpg").string().c_str(), 100));

  platform::RemoveFontMemResourceEx(ruda);
  platform::RemoveFontMemResourceEx(overpass);
}

}  // namespace
}  // namespace marrowby
