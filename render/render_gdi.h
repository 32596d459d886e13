#pragma once
// The renderer: one memory device context with the bound image's DIB section
// selected into it, so GDI drawing and the hand-written pixel passes work on
// the same memory. The image is not owned; unbind it before freeing it.
#include <cstdint>

#include "imaging/image.h"
#include "platform/base/win_types.h"
#include "platform/gdi/gdi_handle.h"
#include "platform/gdi/gdi_types.h"
#include "render/pixel_ops.h"

namespace marrowby {

class IRender {
 public:
  virtual void Release() = 0;  // destroys the renderer
  virtual void BindImage(IImage* image) = 0;
  virtual IImage* GetImage() const = 0;
  // mode: RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF or RGN_COPY. False only when
  // the resulting clip is empty.
  virtual bool SetClipRect(const platform::RECT& rect, int mode) = 0;
  virtual void RestoreClip() = 0;  // one level: the rectangle before the last SetClipRect
  virtual void ResetClip() = 0;
  // colour: COLORREF in the low 24 bits; the top byte is kept but not drawn.
  virtual std::uint32_t SetTextColor(std::uint32_t colour) = 0;
  virtual std::uint32_t GetTextColor() const = 0;
  virtual platform::HDC GetMemoryDC() const = 0;
  virtual void Clear() = 0;
  virtual void Grayscale() = 0;
  // colour: 0xAARRGGBB, like the pixels.
  virtual void TintSurface(std::uint32_t colour, int margin) = 0;
  virtual void PresentTo(platform::HDC target) = 0;
  virtual void Resize(int width, int height) = 0;  // old pixels are lost
  // length -1: up to the NUL. Returns the text height, 0 when nothing drawn.
  virtual int DrawText(const platform::RECT& rect, const char16_t* text, int length,
                       platform::HFONT font, platform::UINT format) = 0;
  virtual void DrawBitmapNineGrid(const platform::RECT& rect, platform::HBITMAP bitmap, int sx,
                                  int sy, int sw, int sh, int left, int top, int right, int bottom,
                                  bool alpha, std::uint8_t constantAlpha, bool fillCentre) = 0;
  virtual void DrawBitmapPart(const platform::RECT& rect, platform::HBITMAP bitmap, int sx, int sy,
                              int sw, int sh, bool alpha, std::uint8_t constantAlpha) = 0;
  virtual void DrawBitmap(const platform::RECT& rect, platform::HBITMAP bitmap, bool alpha,
                          std::uint8_t constantAlpha) = 0;
  virtual void DrawDCPart(const platform::RECT& rect, platform::HDC source, int sx, int sy, int sw,
                          int sh, bool alpha, std::uint8_t constantAlpha) = 0;
  virtual void DrawDC(const platform::RECT& rect, platform::HDC source, bool alpha,
                      std::uint8_t constantAlpha) = 0;
  // colour: 0xAARRGGBB.
  virtual void FillRectBlend(const platform::RECT& rect, std::uint32_t colour) = 0;
  virtual void CopyPixels(const std::uint32_t* pixels, int width, int height, bool blend) = 0;
  virtual void ReservedSix(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                           std::uint32_t, std::uint32_t) = 0;
  virtual void ReservedFive(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                            std::uint32_t) = 0;
  virtual void ReservedFour(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) = 0;
  // Sets rect's right and bottom to what the text needs; returns its height.
  virtual int MeasureText(platform::RECT* rect, const char16_t* text, int length,
                          platform::HFONT font, platform::UINT format) = 0;
  virtual ~IRender() = default;
};

// For std::unique_ptr<IRender, RenderReleaser>.
struct RenderReleaser {
  void operator()(IRender* render) const {
    if (render) render->Release();
  }
};

// Binds an image to a renderer for the guard's life and unbinds it after.
class ScopedImageBinding {
 public:
  ScopedImageBinding(IRender& renderer, IImage* image) : renderer_(renderer) {
    renderer_.BindImage(image);
  }
  ScopedImageBinding(const ScopedImageBinding&) = delete;
  ScopedImageBinding& operator=(const ScopedImageBinding&) = delete;
  ~ScopedImageBinding() { renderer_.BindImage(nullptr); }

 private:
  IRender& renderer_;
};

class CRenderGDI final : public IRender {
 public:
  CRenderGDI();
  CRenderGDI(const CRenderGDI&) = delete;
  CRenderGDI& operator=(const CRenderGDI&) = delete;
  ~CRenderGDI() override;

  void Release() override;
  void BindImage(IImage* newImage) override;
  IImage* GetImage() const override { return image; }
  bool SetClipRect(const platform::RECT& rect, int mode) override;
  void RestoreClip() override;
  void ResetClip() override;
  std::uint32_t SetTextColor(std::uint32_t colour) override;
  std::uint32_t GetTextColor() const override { return textColor; }
  platform::HDC GetMemoryDC() const override { return dc; }
  void Clear() override;
  void Grayscale() override;
  void TintSurface(std::uint32_t colour, int margin) override;
  void PresentTo(platform::HDC target) override;
  void Resize(int width, int height) override;
  int DrawText(const platform::RECT& rect, const char16_t* text, int length, platform::HFONT font,
               platform::UINT format) override;
  void DrawBitmapNineGrid(const platform::RECT& rect, platform::HBITMAP bitmap, int sx, int sy,
                          int sw, int sh, int left, int top, int right, int bottom, bool alpha,
                          std::uint8_t constantAlpha, bool fillCentre) override;
  void DrawBitmapPart(const platform::RECT& rect, platform::HBITMAP bitmap, int sx, int sy, int sw,
                      int sh, bool alpha, std::uint8_t constantAlpha) override;
  void DrawBitmap(const platform::RECT& rect, platform::HBITMAP bitmap, bool alpha,
                  std::uint8_t constantAlpha) override;
  void DrawDCPart(const platform::RECT& rect, platform::HDC source, int sx, int sy, int sw, int sh,
                  bool alpha, std::uint8_t constantAlpha) override;
  void DrawDC(const platform::RECT& rect, platform::HDC source, bool alpha,
              std::uint8_t constantAlpha) override;
  void FillRectBlend(const platform::RECT& rect, std::uint32_t colour) override;
  void CopyPixels(const std::uint32_t* pixels, int width, int height, bool blend) override;
  void ReservedSix(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t) override {}
  void ReservedFive(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) override {}
  void ReservedFour(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
  int MeasureText(platform::RECT* rect, const char16_t* text, int length, platform::HFONT font,
                  platform::UINT format) override;

 private:
  // Selection of the image's bitmap into dc. selectedBitmap is what we put
  // there (null when nothing is); previousBitmap goes back when it leaves.
  void SelectImageBitmap();
  void UnselectImageBitmap();
  // True when dc draws into the bound image's current pixels. An image freed
  // or re-created behind our back is re-selected (or, when empty, dropped
  // from dc) first.
  bool SurfaceReady();
  PixelSurface Pixels() const;

  platform::HDC dc = nullptr;
  platform::UniqueRegion clipRegion;
  platform::UniqueRegion savedClipRegion;
  platform::HBITMAP previousBitmap = nullptr;
  IImage* image = nullptr;
  std::uint32_t textColor = 0;
  platform::HBITMAP selectedBitmap = nullptr;
};

// Null only when memory is exhausted. Destroy with Release.
IRender* CreateRenderGDI();

}  // namespace marrowby
