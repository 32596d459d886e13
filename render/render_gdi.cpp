#include "render/render_gdi.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "platform/base/rect.h"
#include "platform/base/utf.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/region.h"
#include "platform/gdi/text.h"

namespace marrowby {
namespace {

using platform::HBITMAP;
using platform::HDC;
using platform::RECT;

// A temporary memory DC holding a source bitmap for the length of one draw.
class SourceBitmapDC {
 public:
  SourceBitmapDC(HDC compatible, HBITMAP bitmap) {
    dc_ = platform::CreateCompatibleDC(compatible);
    if (dc_) previous_ = platform::SelectObject(dc_, bitmap);
  }
  SourceBitmapDC(const SourceBitmapDC&) = delete;
  SourceBitmapDC& operator=(const SourceBitmapDC&) = delete;
  ~SourceBitmapDC() {
    if (!dc_) return;
    if (previous_) platform::SelectObject(dc_, previous_);
    platform::DeleteDC(dc_);
  }
  // Null when the bitmap could not be selected (unknown, or held by another DC).
  HDC get() const { return previous_ ? dc_ : nullptr; }

 private:
  HDC dc_ = nullptr;
  platform::HGDIOBJ previous_ = nullptr;
};

// Rectangle arithmetic runs in 64 bits: callers may pass any int, and a
// width of right - left alone can overflow.
struct Area {
  std::int64_t x, y, w, h;
};

Area AreaOf(const RECT& rect) { return {rect.left, rect.top, Width(rect), Height(rect)}; }

bool FitsInt(std::int64_t v) {
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Non-empty, and every coordinate a blit computes from it fits an int.
// Empty and inverted areas draw nothing: our blits do not mirror.
bool Drawable(const Area& a) {
  return a.w > 0 && a.h > 0 && FitsInt(a.x) && FitsInt(a.y) && FitsInt(a.x + a.w) &&
         FitsInt(a.y + a.h);
}

// kWhole picks BitBlt or StretchBlt by size; the nine-grid names its own.
enum class PieceKind { kWhole, kCorner, kStretched, kCentre };

void CopyPiece(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh) {
  if (w == sw && h == sh) {
    platform::BitBlt(dc, x, y, w, h, src, sx, sy, platform::SRCCOPY);
    return;
  }
  platform::SetStretchBltMode(dc, platform::HALFTONE);
  platform::StretchBlt(dc, x, y, w, h, src, sx, sy, sw, sh, platform::SRCCOPY);
}

void BlendPiece(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                std::uint8_t constantAlpha) {
  platform::BLENDFUNCTION blend;
  blend.BlendOp = platform::AC_SRC_OVER;
  blend.BlendFlags = 0;
  blend.SourceConstantAlpha = constantAlpha;
  blend.AlphaFormat = platform::AC_SRC_ALPHA;
  platform::AlphaBlend(dc, x, y, w, h, src, sx, sy, sw, sh, blend);
}

// The two primitives: copy (BitBlt at equal sizes, else halftone StretchBlt)
// and blend (AlphaBlend of a premultiplied source).
void DrawPiece(HDC dc, const Area& d, HDC src, const Area& s, PieceKind kind, bool alpha,
               std::uint8_t constantAlpha) {
  if (!Drawable(d) || !Drawable(s)) return;
  const int x = static_cast<int>(d.x), y = static_cast<int>(d.y);
  const int w = static_cast<int>(d.w), h = static_cast<int>(d.h);
  const int sx = static_cast<int>(s.x), sy = static_cast<int>(s.y);
  const int sw = static_cast<int>(s.w), sh = static_cast<int>(s.h);
  if (alpha) {
    BlendPiece(dc, x, y, w, h, src, sx, sy, sw, sh, constantAlpha);
  } else if (kind == PieceKind::kCorner) {
    platform::BitBlt(dc, x, y, w, h, src, sx, sy, platform::SRCCOPY);
  } else if (kind == PieceKind::kStretched) {
    platform::StretchBlt(dc, x, y, w, h, src, sx, sy, sw, sh, platform::SRCCOPY);
  } else {
    CopyPiece(dc, x, y, w, h, src, sx, sy, sw, sh);
  }
}

}  // namespace

IRender* CreateRenderGDI() { return new (std::nothrow) CRenderGDI(); }

CRenderGDI::CRenderGDI() : dc(platform::CreateCompatibleDC(nullptr)) {}

CRenderGDI::~CRenderGDI() {
  if (dc) {
    UnselectImageBitmap();
    platform::DeleteDC(dc);
  }
}

void CRenderGDI::Release() { delete this; }

// ---- binding --------------------------------------------------------------

void CRenderGDI::SelectImageBitmap() {
  if (!dc || !image) return;
  const HBITMAP bitmap = image->GetBitmap();
  if (!bitmap) return;
  const platform::HGDIOBJ previous = platform::SelectObject(dc, bitmap);
  if (!previous) return;  // e.g. the bitmap is selected into another renderer's DC
  previousBitmap = static_cast<HBITMAP>(previous);
  selectedBitmap = bitmap;
}

void CRenderGDI::UnselectImageBitmap() {
  if (!dc || !selectedBitmap) return;
  platform::SelectObject(dc, previousBitmap);
  selectedBitmap = nullptr;
}

void CRenderGDI::BindImage(IImage* newImage) {
  UnselectImageBitmap();
  image = newImage;
  SelectImageBitmap();
}

bool CRenderGDI::SurfaceReady() {
  if (!dc || !image) return false;
  if (image->GetBitmap() != selectedBitmap) {
    UnselectImageBitmap();
    SelectImageBitmap();
  }
  return selectedBitmap != nullptr && image->GetBits() != nullptr;
}

PixelSurface CRenderGDI::Pixels() const {
  if (!image || image->GetBitsPerPixel() != 32) return {};
  return {reinterpret_cast<std::uint32_t*>(image->GetBits()), image->GetWidth(),
          image->GetHeight()};
}

void CRenderGDI::Resize(int width, int height) {
  if (!image) return;
  if (image->GetWidth() == width && image->GetHeight() == height) return;
  UnselectImageBitmap();
  image->Free();
  image->Create(width, height, 32, nullptr);
  image->Clear();
  SelectImageBitmap();
}

void CRenderGDI::Clear() {
  if (image) image->Clear();
}

// ---- clipping -------------------------------------------------------------

bool CRenderGDI::SetClipRect(const RECT& rect, int mode) {
  if (!dc) return false;
  savedClipRegion = std::move(clipRegion);
  clipRegion.reset(platform::CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom));
  return platform::ExtSelectClipRgn(dc, clipRegion.get(), mode) != platform::NULLREGION;
}

void CRenderGDI::RestoreClip() {
  if (!dc) return;
  if (clipRegion) {
    platform::ExtSelectClipRgn(dc, nullptr, platform::RGN_COPY);
    clipRegion.reset();
  }
  if (savedClipRegion) {
    clipRegion = std::move(savedClipRegion);
    platform::ExtSelectClipRgn(dc, clipRegion.get(), platform::RGN_COPY);
  }
}

void CRenderGDI::ResetClip() {
  if (!dc) return;
  platform::ExtSelectClipRgn(dc, nullptr, platform::RGN_COPY);
  clipRegion.reset();
  savedClipRegion.reset();
}

// ---- presentation and drawing ---------------------------------------------

void CRenderGDI::PresentTo(HDC target) {
  if (!target || !SurfaceReady()) return;
  platform::BitBlt(target, 0, 0, image->GetWidth(), image->GetHeight(), dc, 0, 0,
                   platform::SRCCOPY);
}

void CRenderGDI::DrawBitmapPart(const RECT& rect, HBITMAP bitmap, int sx, int sy, int sw, int sh,
                                bool alpha, std::uint8_t constantAlpha) {
  if (!bitmap || !SurfaceReady()) return;
  const SourceBitmapDC source(dc, bitmap);
  if (!source.get()) return;
  DrawPiece(dc, AreaOf(rect), source.get(), {sx, sy, sw, sh}, PieceKind::kWhole, alpha,
            constantAlpha);
}

void CRenderGDI::DrawBitmap(const RECT& rect, HBITMAP bitmap, bool alpha,
                            std::uint8_t constantAlpha) {
  if (!bitmap || !SurfaceReady()) return;
  platform::BITMAP info{};
  if (platform::GetObjectW(bitmap, sizeof info, &info) == 0) return;
  DrawBitmapPart(rect, bitmap, 0, 0, info.bmWidth, info.bmHeight, alpha, constantAlpha);
}

void CRenderGDI::DrawDCPart(const RECT& rect, HDC source, int sx, int sy, int sw, int sh,
                            bool alpha, std::uint8_t constantAlpha) {
  if (!source || !SurfaceReady()) return;
  DrawPiece(dc, AreaOf(rect), source, {sx, sy, sw, sh}, PieceKind::kWhole, alpha, constantAlpha);
}

void CRenderGDI::DrawDC(const RECT& rect, HDC source, bool alpha, std::uint8_t constantAlpha) {
  if (!source || !SurfaceReady()) return;
  const Area d = AreaOf(rect);
  DrawPiece(dc, d, source, {0, 0, d.w, d.h}, PieceKind::kWhole, alpha, constantAlpha);
}

void CRenderGDI::DrawBitmapNineGrid(const RECT& rect, HBITMAP bitmap, int sx, int sy, int sw,
                                    int sh, int left, int top, int right, int bottom, bool alpha,
                                    std::uint8_t constantAlpha, bool fillCentre) {
  if (left == 0 && top == 0 && right == 0 && bottom == 0) {
    DrawBitmapPart(rect, bitmap, sx, sy, sw, sh, alpha, constantAlpha);
    return;
  }
  if (!bitmap || !SurfaceReady()) return;
  const SourceBitmapDC source(dc, bitmap);
  const HDC src = source.get();
  if (!src) return;

  const Area d = AreaOf(rect);
  const std::int64_t x = d.x, y = d.y, w = d.w, h = d.h;
  const std::int64_t L = left, T = top, R = right, B = bottom;
  const std::int64_t X = sx, Y = sy, W = sw, H = sh;
  // A frame needs room on both sides: with negative margins, or margins
  // that do not fit the destination or the source, corners would land
  // outside the rectangle or overlap, so nothing is drawn.
  if (L < 0 || T < 0 || R < 0 || B < 0 || w <= 0 || h <= 0 || L + R > w || T + B > h || L + R > W ||
      T + B > H) {
    return;
  }
  struct Piece {
    PieceKind kind;
    Area dst;
    Area src;
  };
  // Margins that fill the area leave edge and centre pieces of no size;
  // those are skipped.
  const Piece pieces[] = {
      {PieceKind::kCorner, {x, y, L, T}, {X, Y, L, T}},
      {PieceKind::kStretched, {x, y + T, L, h - T - B}, {X, Y + T, L, H - T - B}},
      {PieceKind::kCorner, {x, y + h - B, L, B}, {X, Y + H - B, L, B}},
      {PieceKind::kStretched, {x + L, y, w - L - R, T}, {X + L, Y, W - L - R, T}},
      {PieceKind::kCentre,
       {x + L, y + T, w - L - R, h - T - B},
       {X + L, Y + T, W - L - R, H - T - B}},
      {PieceKind::kStretched, {x + L, y + h - B, w - L - R, B}, {X + L, Y + H - B, W - L - R, B}},
      {PieceKind::kCorner, {x + w - R, y, R, T}, {X + W - R, Y, R, T}},
      {PieceKind::kStretched, {x + w - R, y + T, R, h - T - B}, {X + W - R, Y + T, R, H - T - B}},
      {PieceKind::kCorner, {x + w - R, y + h - B, R, B}, {X + W - R, Y + H - B, R, B}},
  };
  platform::SetStretchBltMode(dc, platform::HALFTONE);
  for (const Piece& p : pieces) {
    // With alpha a frame can be drawn around existing content: the centre
    // only when asked for.
    if (alpha && p.kind == PieceKind::kCentre && !fillCentre) continue;
    // Without alpha the centre is stretched like the edges.
    const PieceKind kind = p.kind == PieceKind::kCentre ? PieceKind::kStretched : p.kind;
    DrawPiece(dc, p.dst, src, p.src, kind, alpha, constantAlpha);
  }
}

// ---- pixel operations ---------------------------------------------------

void CRenderGDI::Grayscale() {
  if (image) GrayscalePixels(Pixels());
}

void CRenderGDI::TintSurface(std::uint32_t colour, int margin) {
  if (image) TintPixels(Pixels(), colour, margin);
}

void CRenderGDI::FillRectBlend(const RECT& rect, std::uint32_t colour) {
  if (image) FillRectBlendPixels(Pixels(), rect, colour);
}

void CRenderGDI::CopyPixels(const std::uint32_t* pixels, int width, int height, bool blend) {
  if (image) CopyPixelBlock(Pixels(), pixels, width, height, blend);
}

// ---- text -----------------------------------------------------------------

std::uint32_t CRenderGDI::SetTextColor(std::uint32_t colour) {
  const std::uint32_t previous = textColor;
  textColor = colour;
  if (dc) platform::SetTextColor(dc, colour & 0x00FFFFFFu);
  return previous;
}

namespace {

// -1 means up to the NUL; other negative lengths are not a text.
int TextLength(const char16_t* text, int length) {
  if (text == nullptr || length == 0 || length < -1) return 0;
  if (length > 0) return length;
  const std::size_t n = platform::Utf16Length(text);
  return n > static_cast<std::size_t>(INT32_MAX) ? 0 : static_cast<int>(n);
}

// Selects a caller's font into a DC for one call; the font stays the caller's.
class FontSelection {
 public:
  FontSelection(HDC dc, platform::HFONT font) : dc_(dc) {
    if (dc_ && font) previous_ = platform::SelectObject(dc_, font);
  }
  FontSelection(const FontSelection&) = delete;
  FontSelection& operator=(const FontSelection&) = delete;
  ~FontSelection() {
    if (previous_) platform::SelectObject(dc_, previous_);
  }

 private:
  HDC dc_;
  platform::HGDIOBJ previous_ = nullptr;
};

}  // namespace

int CRenderGDI::DrawText(const RECT& rect, const char16_t* text, int length, platform::HFONT font,
                         platform::UINT format) {
  const int count = TextLength(text, length);
  if (count == 0 || !SurfaceReady()) return 0;

  int height = 0;
  {
    const FontSelection selection(dc, font);
    RECT box = rect;
    const int oldMode = platform::SetBkMode(dc, platform::TRANSPARENT);
    height = platform::DrawTextW(dc, text, count, &box, format);
    if (oldMode != 0) platform::SetBkMode(dc, oldMode);
  }
  // The text output leaves alpha 0 where it wrote; the whole rectangle is
  // made opaque where alpha is 0, glyph or not.
  RepairAlpha(Pixels(), rect);
  return height;
}

int CRenderGDI::MeasureText(RECT* rect, const char16_t* text, int length, platform::HFONT font,
                            platform::UINT format) {
  const int count = TextLength(text, length);
  if (count == 0 || rect == nullptr || !dc) return 0;
  const FontSelection selection(dc, font);
  if (platform::DrawTextW(dc, text, count, rect, format | platform::DT_CALCRECT) == 0) return 0;
  return rect->bottom - rect->top;
}

}  // namespace marrowby
