#pragma once
// Every GDI object lives in one process-wide table keyed by its handle. A
// handle is a token, never a pointer we dereference: looking it up is how a
// stale or mistyped handle gets refused. The table is not thread-safe: like
// the drawing code above it, it is used from one thread.
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// Deletes a bitmap, font or region. Refused (0) for a bitmap or font still
// selected into a device context, for a DC or icon, and for unknown handles.
// Stock objects are never deleted (TRUE, nothing happens), as in GDI.
BOOL DeleteObject(HGDIOBJ object);

// For a bitmap: fills a BITMAP and returns sizeof(BITMAP) (or the size
// needed when out is null); 0 for anything else or a smaller size.
int GetObjectW(HGDIOBJ object, int size, void* out);

// SYSTEM_FONT and DEFAULT_GUI_FONT: the stock font, which selected into a DC
// means "the default font" (DeviceContextObject::font becomes null). Null
// for any other index.
HGDIOBJ GetStockObject(int index);

// Live objects of every kind, for leak checks. Stock objects, made once on
// first use and kept for the process, are not counted.
std::size_t GdiLiveObjectCount();

namespace gdi {

// DefaultFont is the kind of the stock font handle: it is not a FontObject,
// so Lookup<FontObject> never returns it.
enum class ObjectKind { Bitmap, DeviceContext, Region, Font, Icon, DefaultFont };

class GdiObject {
 public:
  explicit GdiObject(ObjectKind kind) : kind_(kind) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  ObjectKind kind() const { return kind_; }
  bool IsStock() const { return stock_; }

 private:
  friend void* RegisterStockObject(std::unique_ptr<GdiObject> object);
  ObjectKind kind_;
  bool stock_ = false;
};

// Takes ownership; returns the new handle (never reused in the process), or
// null when the object is null or memory runs out.
void* RegisterObject(std::unique_ptr<GdiObject> object);
// The same for an object that lives until the process ends: never
// unregistered, not counted by GdiLiveObjectCount.
void* RegisterStockObject(std::unique_ptr<GdiObject> object);

// The live object behind a handle, or null when the handle is unknown or
// names an object of another kind.
GdiObject* LookupObject(const void* handle, ObjectKind kind);

template <class T>
T* Lookup(const void* handle) {
  return static_cast<T*>(LookupObject(handle, T::kKind));
}

// Calls visit for every live object of a kind (the table must not change
// meanwhile).
void ForEachObject(ObjectKind kind, const std::function<void(const void* handle, GdiObject&)>& visit);

// Removes and destroys; false for an unknown handle or a stock object.
bool UnregisterObject(const void* handle);

}  // namespace gdi
}  // namespace marrowby::platform
