/*
 * Wraps the GDI renderer from CreateRenderGDI behind IRender and forwards each call to it.
 * SetTextColor and DrawText first append a RecordedCall to the public calls vector, so a test can
 * check both the order of colour and text calls and the pixels drawn into the bound image. The
 * three Reserved methods neither record nor forward. The object owns the real renderer, and
 * Release deletes the object itself, so it must be created with new.
 */
#pragma once
// An IRender that records the calls composition makes and passes every call
// on to a real renderer, so both the call sequence and the pixels can be checked.
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"
#include "render/render_gdi.h"

namespace marrowby::test {

// Which fields apply depends on kind: colour is set only for kSetTextColor, and rect, text,
// format, fontHeight and fontWasLive only for kDrawText.
struct RecordedCall {
  enum Kind { kSetTextColor, kDrawText } kind = kSetTextColor;
  std::uint32_t colour = 0;  // kSetTextColor
  platform::RECT rect{};     // kDrawText from here on
  std::u16string text;
  platform::UINT format = 0;
  int fontHeight = 0;  // tmHeight of the font handed over, 0 for none
  bool fontWasLive = false;
};

class RecordingRender final : public IRender {
 public:
  RecordingRender() : real_(CreateRenderGDI()) {}

  // Appended in call order and never cleared by the class; a test reads it and clears it as it
  // needs.
  std::vector<RecordedCall> calls;

  // Deleting this also frees real_ through its RenderReleaser.
  void Release() override { delete this; }
  void BindImage(IImage* image) override { real_->BindImage(image); }
  IImage* GetImage() const override { return real_->GetImage(); }
  bool SetClipRect(const platform::RECT& rect, int mode) override {
    return real_->SetClipRect(rect, mode);
  }
  void RestoreClip() override { real_->RestoreClip(); }
  void ResetClip() override { real_->ResetClip(); }
  std::uint32_t SetTextColor(std::uint32_t colour) override {
    RecordedCall call;
    call.kind = RecordedCall::kSetTextColor;
    call.colour = colour;
    calls.push_back(call);
    return real_->SetTextColor(colour);
  }
  std::uint32_t GetTextColor() const override { return real_->GetTextColor(); }
  platform::HDC GetMemoryDC() const override { return real_->GetMemoryDC(); }
  void Clear() override { real_->Clear(); }
  void Grayscale() override { real_->Grayscale(); }
  void TintSurface(std::uint32_t colour, int margin) override { real_->TintSurface(colour, margin); }
  void PresentTo(platform::HDC target) override { real_->PresentTo(target); }
  void Resize(int width, int height) override { real_->Resize(width, height); }
  int DrawText(const platform::RECT& rect, const char16_t* text, int length, platform::HFONT font,
               platform::UINT format) override {
    RecordedCall call;
    call.kind = RecordedCall::kDrawText;
    call.rect = rect;
    // A negative length means the text ends at its terminator, so the recorded copy measures it;
    // the real call still receives the original length.
    call.text.assign(text, length < 0 ? std::char_traits<char16_t>::length(text) : length);
    call.format = format;
    // Looked up before forwarding, so the flag records whether the handle was a live font object
    // at the moment of the draw.
    call.fontWasLive = platform::gdi::LookupObject(font, platform::gdi::ObjectKind::Font) != nullptr;
    call.fontHeight = FontHeight(font);
    calls.push_back(call);
    return real_->DrawText(rect, text, length, font, format);
  }
  void DrawBitmapNineGrid(const platform::RECT& rect, platform::HBITMAP bitmap, int sx, int sy,
                          int sw, int sh, int left, int top, int right, int bottom, bool alpha,
                          std::uint8_t constantAlpha, bool fillCentre) override {
    real_->DrawBitmapNineGrid(rect, bitmap, sx, sy, sw, sh, left, top, right, bottom, alpha,
                              constantAlpha, fillCentre);
  }
  void DrawBitmapPart(const platform::RECT& rect, platform::HBITMAP bitmap, int sx, int sy, int sw,
                      int sh, bool alpha, std::uint8_t constantAlpha) override {
    real_->DrawBitmapPart(rect, bitmap, sx, sy, sw, sh, alpha, constantAlpha);
  }
  void DrawBitmap(const platform::RECT& rect, platform::HBITMAP bitmap, bool alpha,
                  std::uint8_t constantAlpha) override {
    real_->DrawBitmap(rect, bitmap, alpha, constantAlpha);
  }
  void DrawDCPart(const platform::RECT& rect, platform::HDC source, int sx, int sy, int sw, int sh,
                  bool alpha, std::uint8_t constantAlpha) override {
    real_->DrawDCPart(rect, source, sx, sy, sw, sh, alpha, constantAlpha);
  }
  void DrawDC(const platform::RECT& rect, platform::HDC source, bool alpha,
              std::uint8_t constantAlpha) override {
    real_->DrawDC(rect, source, alpha, constantAlpha);
  }
  void FillRectBlend(const platform::RECT& rect, std::uint32_t colour) override {
    real_->FillRectBlend(rect, colour);
  }
  void CopyPixels(const std::uint32_t* pixels, int width, int height, bool blend) override {
    real_->CopyPixels(pixels, width, height, blend);
  }
  // These slots are neither recorded nor passed on.
  void ReservedSix(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t) override {}
  void ReservedFive(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) override {}
  void ReservedFour(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
  int MeasureText(platform::RECT* rect, const char16_t* text, int length, platform::HFONT font,
                  platform::UINT format) override {
    return real_->MeasureText(rect, text, length, font, format);
  }

 private:
  // Reads tmHeight by selecting the font into a temporary memory DC compatible with the screen; a
  // null font gives 0 without touching GDI.
  static int FontHeight(platform::HFONT font) {
    if (font == nullptr) return 0;
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(dc, font);
    platform::TEXTMETRICW metrics{};
    platform::GetTextMetricsW(dc, &metrics);
    // The previous object is selected back before DeleteDC, so the font is not left selected in a
    // DC being destroyed.
    platform::SelectObject(dc, old);
    platform::DeleteDC(dc);
    return metrics.tmHeight;
  }

  std::unique_ptr<IRender, RenderReleaser> real_;
};

}  // namespace marrowby::test
