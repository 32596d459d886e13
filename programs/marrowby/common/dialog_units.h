#pragma once
// Dialog templates are laid out in dialog units: a quarter of the dialog
// font's average character width across, an eighth of its height down. The
// dialog's 9 pt Song face at 96 dpi has base units of 6 x 12 pixels.
// Qt's geometry is already in device-independent pixels, so nothing here is
// scaled again for high-dpi screens.

namespace marrowby::dialog {

inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 12;

// Rounded to the nearest integer, halves away from zero, as MulDiv does.
constexpr int MulDiv(int number, int numerator, int denominator) {
  const long long product = static_cast<long long>(number) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : -((-product + half) / denominator));
}

constexpr int DluToPixelsX(int x) { return MulDiv(x, kBaseUnitX, 4); }
constexpr int DluToPixelsY(int y) { return MulDiv(y, kBaseUnitY, 8); }

// A control's place in a dialog template.
struct DluRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

constexpr PixelRect DluToPixels(DluRect r) {
  return {DluToPixelsX(r.x), DluToPixelsY(r.y), DluToPixelsX(r.width), DluToPixelsY(r.height)};
}

}  // namespace marrowby::dialog
