#pragma once
// Every GDI object lives in one process-wide table keyed by its handle. A
// handle is a token, never a pointer we dereference: looking it up is how a
// stale or mistyped handle gets refused.
#include <cstddef>
#include <memory>

#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// Deletes a bitmap, font or region. Refused (0) for a bitmap or font still
// selected into a device context, for a DC or icon, and for unknown handles.
BOOL DeleteObject(HGDIOBJ object);

// For a bitmap: fills a BITMAP and returns sizeof(BITMAP) (or the size
// needed when out is null); 0 for anything else.
int GetObjectW(HGDIOBJ object, int size, void* out);

// Live objects of every kind, for leak checks.
std::size_t GdiLiveObjectCount();

namespace gdi {

enum class ObjectKind { Bitmap, DeviceContext, Region, Font, Icon };

class GdiObject {
 public:
  explicit GdiObject(ObjectKind kind) : kind_(kind) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  ObjectKind kind() const { return kind_; }

 private:
  ObjectKind kind_;
};

// Takes ownership; returns the new handle (never reused in the process).
void* RegisterObject(std::unique_ptr<GdiObject> object);

// The live object behind a handle, or null when the handle is unknown or
// names an object of another kind.
GdiObject* LookupObject(const void* handle, ObjectKind kind);

template <class T>
T* Lookup(const void* handle) {
  return static_cast<T*>(LookupObject(handle, T::kKind));
}

// Removes and destroys; false for an unknown handle.
bool UnregisterObject(const void* handle);

}  // namespace gdi
}  // namespace marrowby::platform
