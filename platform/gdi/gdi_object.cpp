/*
 * Keeps every GDI object in one process-wide map from handle token to owning pointer, and
 * implements DeleteObject and GetObjectW on top of it. The register functions hand out fresh
 * handles, and LookupObject returns an object only when its kind matches. UnregisterObject
 * destroys the object. Stock objects are flagged and counted, so they are never unregistered and
 * GdiLiveObjectCount leaves them out.
 */
#include "platform/gdi/gdi_object.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/gdi/bitmap_object.h"
#include "platform/gdi/device_context_object.h"
#include "platform/gdi/font_object.h"

namespace marrowby::platform::gdi {
namespace {

struct ObjectTable {
  // Entries are never null, because Insert refuses a null object.
  std::unordered_map<std::uintptr_t, std::unique_ptr<GdiObject>> objects;
  // Counts only stock objects whose insert succeeded.
  std::size_t stockCount = 0;
  // Handles start high and step by 16 so they never look like small ints or
  // the MAKEINTRESOURCE values callers sometimes confuse them with.
  std::uintptr_t next = 0x10000;
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

void* Insert(std::unique_ptr<GdiObject> object) {
  if (!object) return nullptr;
  auto& table = Table();
  const std::uintptr_t key = table.next;
  try {
    table.objects.emplace(key, std::move(object));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Advanced only after a successful emplace, so a failed insert spends no handle: handles run
  // 0x10000, 0x10010, 0x10020 and so on.
  table.next += 16;
  return reinterpret_cast<void*>(key);
}

}  // namespace

void* RegisterObject(std::unique_ptr<GdiObject> object) { return Insert(std::move(object)); }

void* RegisterStockObject(std::unique_ptr<GdiObject> object) {
  if (!object) return nullptr;
  // The flag is set before insertion, but the count rises only if the insert succeeds.
  object->stock_ = true;
  void* handle = Insert(std::move(object));
  if (handle) ++Table().stockCount;
  return handle;
}

GdiObject* LookupObject(const void* handle, ObjectKind kind) {
  auto& objects = Table().objects;
  const auto it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
  // A handle of another kind is refused just like an unknown one, for example a region handle
  // looked up as a font.
  if (it == objects.end() || it->second->kind() != kind) return nullptr;
  return it->second.get();
}

void ForEachObject(ObjectKind kind,
                   const std::function<void(const void* handle, GdiObject&)>& visit) {
  for (auto& [key, object] : Table().objects) {
    if (object->kind() == kind) visit(reinterpret_cast<const void*>(key), *object);
  }
}

bool UnregisterObject(const void* handle) {
  auto& objects = Table().objects;
  const auto it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
  // Stock objects stay registered for the life of the process.
  if (it == objects.end() || it->second->IsStock()) return false;
  // Move out first so a destructor that touches the table sees a consistent map.
  std::unique_ptr<GdiObject> doomed = std::move(it->second);
  objects.erase(it);
  return true;
}

}  // namespace marrowby::platform::gdi

namespace marrowby::platform {

std::size_t GdiLiveObjectCount() {
  const auto& table = gdi::Table();
  // Stock objects are never removed, so subtracting their count leaves only objects a caller can
  // delete.
  return table.objects.size() - table.stockCount;
}

}  // namespace marrowby::platform

// DeleteObject and GetObjectW dispatch on the kind behind the handle.

namespace marrowby::platform {

BOOL DeleteObject(HGDIOBJ object) {
  // Bitmaps are checked first: a stock bitmap reports success and stays, and one still selected
  // into a DC is refused.
  if (auto* bitmap = gdi::Lookup<gdi::BitmapObject>(object)) {
    if (bitmap->IsStock()) return 1;
    if (bitmap->selectedInto) return 0;
    return gdi::UnregisterObject(object) ? 1 : 0;
  }
  // The stock default font has its own kind, so it reports success here without being touched.
  if (gdi::LookupObject(object, gdi::ObjectKind::DefaultFont)) return 1;
  if (gdi::LookupObject(object, gdi::ObjectKind::Font)) {
    if (gdi::IsFontSelected(object)) return 0;
    return gdi::UnregisterObject(object) ? 1 : 0;
  }
  if (gdi::LookupObject(object, gdi::ObjectKind::Region)) {
    return gdi::UnregisterObject(object) ? 1 : 0;
  }
  // Unknown handles and handles of kinds with no branch above (DCs, icons) end here.
  return 0;
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
  if (const auto* font = gdi::Lookup<gdi::FontObject>(object)) {
    constexpr int kFontSize = int(sizeof(LOGFONTW));
    // A null out asks only for the size that is needed.
    if (!out) return kFontSize;
    if (size < kFontSize) return 0;
    const LOGFONTW record = font->Describe();
    std::memcpy(out, &record, sizeof record);
    return kFontSize;
  }
  const auto* bitmap = gdi::Lookup<gdi::BitmapObject>(object);
  if (!bitmap) return 0;
  constexpr int kSize = int(sizeof(BITMAP));
  if (!out) return kSize;
  if (size < kSize) return 0;
  BITMAP record;
  record.bmType = 0;
  record.bmWidth = bitmap->width;
  record.bmHeight = bitmap->height;
  record.bmWidthBytes = bitmap->stride;
  // The plane count is fixed at 1 and bits per pixel are narrowed to a WORD.
  record.bmPlanes = 1;
  record.bmBitsPixel = WORD(bitmap->bitsPerPixel);
  record.bmBits = bitmap->Bits();
  std::memcpy(out, &record, sizeof record);
  return kSize;
}

}  // namespace marrowby::platform
