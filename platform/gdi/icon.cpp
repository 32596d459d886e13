/*
 * Creates and destroys icon objects in the GDI handle table. CreateIconIndirect validates both
 * bitmap handles, then deep-copies the mask and any colour bitmap so the icon owns its own pixels.
 * Any failure before registration frees the partial icon through its unique_ptr.
 */
#include "platform/gdi/icon.h"

#include <cstring>
#include <new>

#include "platform/gdi/icon_object.h"

namespace marrowby::platform {
namespace {

std::unique_ptr<gdi::BitmapObject> Copy(const gdi::BitmapObject& source) {
  auto copy = gdi::MakeBitmap(source.width, source.height);
  // The copy must hold stride × height bytes of the source, so a bitmap of equal size is relied on
  // to have the same stride.
  if (copy) std::memcpy(copy->Bits(), source.Bits(), std::size_t(source.stride) * source.height);
  return copy;
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info) return nullptr;
  const auto* mask = gdi::Lookup<gdi::BitmapObject>(info->hbmMask);
  if (!mask) return nullptr;  // the mask is required, the colour bitmap optional
  const auto* color = gdi::Lookup<gdi::BitmapObject>(info->hbmColor);
  // A colour handle that is set but names no bitmap is an error, unlike one left null.
  if (info->hbmColor && !color) return nullptr;

  auto icon = std::unique_ptr<gdi::IconObject>(new (std::nothrow) gdi::IconObject);
  if (!icon) return nullptr;
  icon->isIcon = info->fIcon != 0;
  icon->xHotspot = info->xHotspot;
  icon->yHotspot = info->yHotspot;
  icon->mask = Copy(*mask);
  if (!icon->mask) return nullptr;
  if (color) {
    icon->color = Copy(*color);
    if (!icon->color) return nullptr;
  }
  return static_cast<HICON>(gdi::RegisterObject(std::move(icon)));
}

BOOL DestroyIcon(HICON icon) {
  // The handle must look up as an IconObject first; otherwise 0 is returned and nothing is
  // released.
  if (!gdi::Lookup<gdi::IconObject>(icon)) return 0;
  return gdi::UnregisterObject(icon) ? 1 : 0;
}

}  // namespace marrowby::platform
