/*
 * Helpers for the GDI text tests. CardFonts reads the card's two font files from the source tree
 * and registers them for its lifetime, and CardFont creates fonts with the card's parameters.
 * Canvas pairs a memory DC with its own bitmap, whose pixels are read and written straight through
 * the bitmap object's bits rather than through GDI calls. Tests draw with Canvas::Draw or hold a
 * font in a Selection, then check pixels with At, Snapshot and ChangedBox. Each pixel is 4 bytes,
 * blue first, so a 0xAARRGGBB value is stored as B, G, R, A.
 */
#include "text_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/bitmap_object.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font.h"
#include "platform/gdi/text.h"

namespace marrowby::platform::test {

std::vector<std::uint8_t> ReadSourceFile(const std::string& relativePath) {
  // The path is joined to MARROWBY_SOURCE_DIR, so the working directory doesn't matter; a file
  // that fails to open yields an empty vector.
  std::ifstream in(std::filesystem::path(MARROWBY_SOURCE_DIR) / relativePath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CardFonts::CardFonts() {
  const auto ruda = ReadSourceFile("resources/fonts/Ruda-Bold.ttf");
  const auto overpass = ReadSourceFile("resources/fonts/Overpass-ExtraBold.ttf");
  DWORD faces = 0;
  // ok() only reports success when both handles are non-null, and the destructor removes only the
  // non-null ones.
  ruda_ = AddFontMemResourceEx(ruda.data(), DWORD(ruda.size()), nullptr, &faces);
  overpass_ = AddFontMemResourceEx(overpass.data(), DWORD(overpass.size()), nullptr, &faces);
}

CardFonts::~CardFonts() {
  if (ruda_) RemoveFontMemResourceEx(ruda_);
  if (overpass_) RemoveFontMemResourceEx(overpass_);
}

CardFont::CardFont(const char16_t* face, int height, int width, int weight)
    : font_(CreateFontW(height, width, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face)) {}

// DeleteObject fails while the font is still selected into a DC, so a Draw or Selection that
// didn't put the previous font back fails the test here.
CardFont::~CardFont() { EXPECT_TRUE(DeleteObject(font_)) << "font still selected"; }

Canvas::Canvas(int width, int height, std::uint32_t fill) : width_(width), height_(height) {
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateCompatibleBitmap(dc_, width, height);
  EXPECT_NE(SelectObject(dc_, bitmap_), nullptr);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Set(x, y, fill);
}

Canvas::~Canvas() {
  // Deleting the DC first releases the selected bitmap, so DeleteObject can then free it.
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

gdi::DeviceContextObject& Canvas::state() const {
  return *gdi::Lookup<gdi::DeviceContextObject>(dc_);
}

std::uint8_t* Canvas::bits() const { return gdi::Lookup<gdi::BitmapObject>(bitmap_)->Bits(); }

std::uint32_t Canvas::At(int x, int y) const {
  // Rows are packed at width*4 bytes with no padding, the same stride picture() reports; x and y
  // are not range-checked.
  const std::uint8_t* p = bits() + (std::size_t(y) * width_ + x) * 4;
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

void Canvas::Set(int x, int y, std::uint32_t argb) {
  std::uint8_t* p = bits() + (std::size_t(y) * width_ + x) * 4;
  p[0] = std::uint8_t(argb);
  p[1] = std::uint8_t(argb >> 8);
  p[2] = std::uint8_t(argb >> 16);
  p[3] = std::uint8_t(argb >> 24);
}

std::vector<std::uint8_t> Canvas::Snapshot() const {
  return {bits(), bits() + std::size_t(width_) * height_ * 4};
}

// rect is a copy, so DT_CALCRECT can't change the caller's rectangle, and a length of -1 reads
// text up to its null. The result is DrawTextW's text height, which the tests compare with cell
// height times lines drawn.
int Canvas::Draw(HFONT font, COLORREF color, const char16_t* text, RECT rect, UINT format) {
  const HGDIOBJ previous = SelectObject(dc_, font);
  SetTextColor(dc_, color);
  SetBkMode(dc_, TRANSPARENT);
  const int result = DrawTextW(dc_, text, -1, &rect, format);
  SelectObject(dc_, previous);
  return result;
}

// Only alpha 0 becomes 255, and every other alpha is kept: 0x00FFFFFF becomes 0xFFFFFFFF.
void Canvas::RepairAlpha() {
  std::uint8_t* p = bits();
  for (std::size_t i = 0; i < std::size_t(width_) * height_; ++i)
    if (p[i * 4 + 3] == 0) p[i * 4 + 3] = 255;
}

void Canvas::Frame(const RECT& r, std::uint32_t argb) {
  // RECT right and bottom are exclusive, so the frame runs from left-1 to right and from top-1 to
  // bottom. For {20,10,340,46} that is columns 19 to 340 on rows 9 and 46. Sides that fall off the
  // canvas are skipped.
  for (int x = r.left - 1; x <= r.right; ++x) {
    if (x < 0 || x >= width_) continue;
    if (r.top - 1 >= 0) Set(x, r.top - 1, argb);
    if (r.bottom < height_) Set(x, r.bottom, argb);
  }
  for (int y = r.top - 1; y <= r.bottom; ++y) {
    if (y < 0 || y >= height_) continue;
    if (r.left - 1 >= 0) Set(r.left - 1, y, argb);
    if (r.right < width_) Set(r.right, y, argb);
  }
}

Selection::Selection(const Canvas& canvas, HFONT font)
    : dc_(canvas.dc()), previous_(SelectObject(dc_, font)) {
  EXPECT_NE(previous_, nullptr);
}

Selection::~Selection() { SelectObject(dc_, previous_); }

RECT ChangedBox(const Canvas& canvas, const std::vector<std::uint8_t>& before) {
  // The box starts inverted so that the first changed pixel sets all four sides. `before` must be
  // a Snapshot of this same canvas.
  RECT box{canvas.width(), canvas.height(), 0, 0};
  const std::uint8_t* now = canvas.bits();
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const std::size_t i = (std::size_t(y) * canvas.width() + x) * 4;
      if (std::memcmp(now + i, before.data() + i, 4) == 0) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  // right stays 0 only when no pixel changed, which gives an empty RECT; a single change at (3,5)
  // gives {3,5,4,6}.
  if (box.right == 0) return RECT{};
  return box;
}

}  // namespace marrowby::platform::test
