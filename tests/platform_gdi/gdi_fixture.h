#pragma once
// A memory DC with a DIB section selected, pixels addressable as words
// 0xAARRGGBB. Tear-down puts everything back so leak checks can compare the
// live object count.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_object.h"

namespace marrowby::platform::test {

inline HBITMAP MakeDib(int width, int height, std::uint32_t** bits = nullptr) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biBitCount = 32;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bits) *bits = static_cast<std::uint32_t*>(pixels);
  return bitmap;
}

class Surface {
 public:
  Surface(int width, int height, std::uint32_t fill = 0) : width_(width), height_(height) {
    bitmap_ = MakeDib(width, height, &bits_);
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
    Fill(fill);
  }
  ~Surface() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t& at(int x, int y) { return bits_[y * width_ + x]; }
  void Fill(std::uint32_t value) {
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = value;
  }
  // Every pixel a distinct value with a varied alpha byte: 0xAA YY XX 5A.
  void Pattern() {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        at(x, y) = (std::uint32_t(0x10 + x * 3 + y) << 24) | (std::uint32_t(y) << 16) |
                   (std::uint32_t(x) << 8) | 0x5A;
  }

 private:
  int width_, height_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

}  // namespace marrowby::platform::test
