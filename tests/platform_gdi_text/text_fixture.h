#pragma once
// Shared pieces of the text tests: the card faces read from the source tree,
// a memory DC over a small bitmap, and fonts made the way the card makes them.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/device_context_object.h"
#include "platform/gdi/gdi_types.h"
#include "tests/support/picture_compare.h"

namespace marrowby::platform::test {

std::vector<std::uint8_t> ReadSourceFile(const std::string& relativePath);

// Registers Ruda (Bold) and Overpass ExtraBold privately for its lifetime.
class CardFonts {
 public:
  CardFonts();
  ~CardFonts();
  CardFonts(const CardFonts&) = delete;
  CardFonts& operator=(const CardFonts&) = delete;
  bool ok() const { return ruda_ && overpass_; }

 private:
  HANDLE ruda_ = nullptr;
  HANDLE overpass_ = nullptr;
};

// A font with the card's fixed parameters (weight 400, ANSI, Swiss);
// deleted at the end, which fails the test if it is still selected.
class CardFont {
 public:
  CardFont(const char16_t* face, int height, int width = 0, int weight = FW_NORMAL);
  ~CardFont();
  CardFont(const CardFont&) = delete;
  CardFont& operator=(const CardFont&) = delete;
  HFONT get() const { return font_; }

 private:
  HFONT font_;
};

// A memory DC (CreateCompatibleDC) with a bitmap of its own selected, every
// pixel set to `fill` (0xAARRGGBB).
class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t fill);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  gdi::DeviceContextObject& state() const;
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint8_t* bits() const;
  std::uint32_t At(int x, int y) const;  // 0xAARRGGBB
  void Set(int x, int y, std::uint32_t argb);
  std::vector<std::uint8_t> Snapshot() const;
  marrowby::test::PictureView picture() const {
    return {bits(), width_, height_, std::size_t(width_) * 4};
  }

  // Selects the font and text colour, transparent background, draws, and
  // puts the previous font back.
  int Draw(HFONT font, COLORREF color, const char16_t* text, RECT rect, UINT format);
  // The renderer's repair: alpha 0 becomes 255.
  void RepairAlpha();
  // A one-pixel frame just outside the rectangle, to see it in pictures.
  void Frame(const RECT& rect, std::uint32_t argb);

 private:
  int width_;
  int height_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
};

// Keeps a font selected into the canvas's DC for its scope.
class Selection {
 public:
  Selection(const Canvas& canvas, HFONT font);
  ~Selection();
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Bounding box of pixels that differ from `before` (empty when none).
RECT ChangedBox(const Canvas& canvas, const std::vector<std::uint8_t>& before);

}  // namespace marrowby::platform::test
