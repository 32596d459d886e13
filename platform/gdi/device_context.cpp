/*
 * Implements the device-context calls on top of the shared registry of GDI objects: screen and
 * memory DCs are made and ended there, bitmaps and fonts are selected into them, and their colours
 * and modes are read and set. Each public call first looks the handle up as a DeviceContextObject
 * and returns that call's failure value (null, 0 or CLR_INVALID) when it is not one. A bitmap's
 * selectedInto field names the one DC that holds it; SelectBitmap and Destroy keep that field in
 * step with the DC's bitmap, so deleting a DC or selecting another bitmap frees the old one. A
 * null font field means the default font, and the stock font handle is returned in its place.
 */
#include "platform/gdi/device_context.h"

#include <new>

#include "platform/gdi/device_context_object.h"

namespace marrowby::platform {
namespace gdi {
namespace {

// The stock font: selected into a DC it stands for "no font chosen".
struct DefaultFontObject final : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::DefaultFont;
  DefaultFontObject() : GdiObject(kKind) {}
};

// Registered on the first call only, through the function-local static; every later call, and both
// stock indices in GetStockObject, get this same handle.
HGDIOBJ StockFont() {
  static const HGDIOBJ stock =
      RegisterStockObject(std::unique_ptr<GdiObject>(new (std::nothrow) DefaultFontObject));
  return stock;
}

// A screen DC holds no bitmap; a memory DC starts with the stock bitmap and is not made at all
// when that is unavailable, so a live memory DC never has a null bitmap.
HDC NewDc(bool screen) {
  auto dc = std::unique_ptr<DeviceContextObject>(new (std::nothrow) DeviceContextObject);
  if (!dc) return nullptr;
  dc->isScreen = screen;
  if (!screen) {
    dc->bitmap = StockBitmap();
    if (!dc->bitmap) return nullptr;
  }
  return static_cast<HDC>(RegisterObject(std::move(dc)));
}

// The bitmap is freed only while it still names this DC; the stock bitmap is never marked by
// SelectBitmap, so it stays free for every DC.
void Destroy(HDC handle, DeviceContextObject& dc) {
  if (BitmapObject* bitmap = dc.Target(); bitmap && bitmap->selectedInto == handle) {
    bitmap->selectedInto = nullptr;
  }
  UnregisterObject(handle);
}

// The incoming bitmap is checked and claimed before the outgoing one is released, so a refused
// selection leaves both the DC and the bitmaps as they were. Example: DC A holds B1 and B2 is held
// by DC C; selecting B2 into A returns null and A keeps B1.
HGDIOBJ SelectBitmap(HDC handle, DeviceContextObject& dc, HBITMAP bitmap) {
  if (dc.isScreen) return nullptr;  // a window's surface is not ours to swap
  BitmapObject* incoming = Lookup<BitmapObject>(bitmap);
  if (!incoming) return nullptr;
  const HBITMAP previous = dc.bitmap;
  // Handled before the one-DC check, which would otherwise refuse a bitmap whose selectedInto
  // already names this same DC.
  if (bitmap == previous) return previous;
  if (!incoming->IsStock()) {
    if (incoming->selectedInto) return nullptr;  // one DC at a time
    incoming->selectedInto = handle;
  }
  if (BitmapObject* outgoing = dc.Target(); outgoing && outgoing->selectedInto == handle) {
    outgoing->selectedInto = nullptr;
  }
  dc.bitmap = bitmap;
  return previous;
}

HGDIOBJ SelectFont(DeviceContextObject& dc, HGDIOBJ font) {
  // A null font field is reported as the stock font, so a caller can select the returned handle
  // back to restore the default.
  const HGDIOBJ previous = dc.font ? static_cast<HGDIOBJ>(dc.font) : StockFont();
  // Selecting the stock font clears the field rather than storing the stock handle, keeping null
  // as the single form of "default font".
  if (LookupObject(font, ObjectKind::DefaultFont)) {
    dc.font = nullptr;
  } else {
    dc.font = static_cast<HFONT>(font);
  }
  return previous;
}

}  // namespace

// The nominal screen size for a screen DC; 0 for a memory DC whose bitmap handle no longer looks
// up as a bitmap.
int DeviceContextObject::SurfaceWidth() const {
  if (isScreen) return kScreenWidth;
  const BitmapObject* target = Target();
  return target ? target->width : 0;
}

int DeviceContextObject::SurfaceHeight() const {
  if (isScreen) return kScreenHeight;
  const BitmapObject* target = Target();
  return target ? target->height : 0;
}

bool IsFontSelected(HGDIOBJ font) {
  bool selected = false;
  // A linear scan over every registered DC.
  ForEachObject(ObjectKind::DeviceContext, [&](const void*, GdiObject& object) {
    if (static_cast<DeviceContextObject&>(object).font == font) selected = true;
  });
  return selected;
}

}  // namespace gdi

HGDIOBJ GetStockObject(int index) {
  if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) return gdi::StockFont();
  return nullptr;
}

HDC GetDC(HWND window) {
  // Only the null window is accepted, and each call makes a fresh screen DC with its own drawing
  // state.
  if (window) return nullptr;  // there are no windows
  return gdi::NewDc(true);
}

int ReleaseDC(HWND /*window*/, HDC dc) {
  auto* object = gdi::Lookup<gdi::DeviceContextObject>(dc);
  // Memory DCs are refused here, as screen DCs are in DeleteDC, so each kind has one way to end.
  if (!object || !object->isScreen) return 0;
  gdi::Destroy(dc, *object);
  return 1;
}

HDC CreateCompatibleDC(HDC dc) {
  // The given DC is only checked for being live; nothing is copied from it into the new one.
  if (dc && !gdi::Lookup<gdi::DeviceContextObject>(dc)) return nullptr;
  return gdi::NewDc(false);
}

BOOL DeleteDC(HDC dc) {
  auto* object = gdi::Lookup<gdi::DeviceContextObject>(dc);
  if (!object || object->isScreen) return 0;  // the screen DC goes back through ReleaseDC
  gdi::Destroy(dc, *object);
  return 1;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  if (!context || !object) return nullptr;
  // Bitmaps are tried first; either font kind goes to SelectFont, and any other kind selects
  // nothing.
  if (gdi::Lookup<gdi::BitmapObject>(object)) {
    return gdi::SelectBitmap(dc, *context, static_cast<HBITMAP>(object));
  }
  if (gdi::LookupObject(object, gdi::ObjectKind::Font) ||
      gdi::LookupObject(object, gdi::ObjectKind::DefaultFont)) {
    return gdi::SelectFont(*context, object);
  }
  return nullptr;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  if (!context) return CLR_INVALID;
  const COLORREF previous = context->textColor;
  context->textColor = color;
  return previous;
}

COLORREF GetTextColor(HDC dc) {
  const auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  return context ? context->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  if (!context) return CLR_INVALID;
  const COLORREF previous = context->bkColor;
  context->bkColor = color;
  return previous;
}

COLORREF GetBkColor(HDC dc) {
  const auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  return context ? context->bkColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
  auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  // Only these two modes are stored; any other value leaves the DC unchanged.
  if (!context || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int previous = context->bkMode;
  context->bkMode = mode;
  return previous;
}

int GetBkMode(HDC dc) {
  const auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  return context ? context->bkMode : 0;
}

int SetStretchBltMode(HDC dc, int mode) {
  auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  // Any value between the two named modes, inclusive, is accepted.
  if (!context || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  const int previous = context->stretchMode;
  context->stretchMode = mode;
  return previous;
}

int GetStretchBltMode(HDC dc) {
  const auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  return context ? context->stretchMode : 0;
}

}  // namespace marrowby::platform
