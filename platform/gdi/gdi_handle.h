#pragma once
// Owns one GDI object (font, region or bitmap) and deletes it when it goes:
// code above the platform layer never calls DeleteObject by hand. Move-only,
// like the object it owns.
#include <utility>

#include "platform/gdi/gdi_object.h"
#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

template <typename Handle>
class GdiHandle {
 public:
  GdiHandle() = default;
  explicit GdiHandle(Handle handle) : handle_(handle) {}
  GdiHandle(GdiHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  GdiHandle& operator=(GdiHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  GdiHandle(const GdiHandle&) = delete;
  GdiHandle& operator=(const GdiHandle&) = delete;
  ~GdiHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Gives the object up undeleted.
  Handle release() { return std::exchange(handle_, nullptr); }
  void reset(Handle handle = nullptr) {
    if (handle_ != nullptr) DeleteObject(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

using UniqueFont = GdiHandle<HFONT>;
using UniqueRegion = GdiHandle<HRGN>;

}  // namespace marrowby::platform
