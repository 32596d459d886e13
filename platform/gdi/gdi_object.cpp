#include "platform/gdi/gdi_object.h"

#include <cstdint>
#include <unordered_map>

namespace marrowby::platform::gdi {
namespace {

struct ObjectTable {
  std::unordered_map<std::uintptr_t, std::unique_ptr<GdiObject>> objects;
  // Handles start high and step by 16 so they never look like small ints or
  // the MAKEINTRESOURCE values callers sometimes confuse them with.
  std::uintptr_t next = 0x10000;
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

}  // namespace

void* RegisterObject(std::unique_ptr<GdiObject> object) {
  if (!object) return nullptr;
  auto& table = Table();
  const std::uintptr_t key = table.next;
  table.next += 16;
  table.objects.emplace(key, std::move(object));
  return reinterpret_cast<void*>(key);
}

GdiObject* LookupObject(const void* handle, ObjectKind kind) {
  auto& objects = Table().objects;
  const auto it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == objects.end() || it->second->kind() != kind) return nullptr;
  return it->second.get();
}

bool UnregisterObject(const void* handle) {
  auto& objects = Table().objects;
  const auto it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == objects.end()) return false;
  // Move out first so a destructor that touches the table sees a consistent map.
  std::unique_ptr<GdiObject> doomed = std::move(it->second);
  objects.erase(it);
  return true;
}

}  // namespace marrowby::platform::gdi

namespace marrowby::platform {

std::size_t GdiLiveObjectCount() { return gdi::Table().objects.size(); }

}  // namespace marrowby::platform
