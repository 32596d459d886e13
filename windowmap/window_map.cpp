#include "windowmap/window_map.h"

namespace marrowby {

CWindowMap::~CWindowMap() { RemoveAll(); }

IMappedWindow* CWindowMap::Find(std::int32_t key) {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second.window;
}

std::int32_t CWindowMap::Add(std::int32_t key, IMappedWindow* window) {
  if (window == nullptr) return -1;
  if (key == kAutomaticWindowKey) {
    key = std::int32_t(std::uint32_t(window->GetWindowId()) + kAutomaticKeyOffset);
  }
  if (!entries_.emplace(key, Entry{window, false}).second) return -1;
  window->SetMapKey(key);
  // The window may have removed itself (and be gone) while told its key.
  const auto it = entries_.find(key);
  if (it == entries_.end() || it->second.window != window || it->second.leaving) return -1;
  window->SetWindowMap(this);
  return key;
}

void CWindowMap::Release(std::int32_t key) {
  auto it = entries_.find(key);
  it->second.leaving = true;
  IMappedWindow* window = it->second.window;
  window->ReleaseWindow();
  // A leaving entry is erased by nobody else, so it is still here.
  entries_.erase(key);
}

bool CWindowMap::Remove(std::int32_t key) {
  const auto it = entries_.find(key);
  if (it == entries_.end() || it->second.leaving) return false;
  Release(key);
  return true;
}

void CWindowMap::ReleaseAll(bool keepOne, std::int32_t kept) {
  // Each pass releases, in ascending order, the entries it finds; windows
  // added below the walk's position during a pass are taken by the next.
  for (bool released = true; released;) {
    released = false;
    for (auto it = entries_.begin(); it != entries_.end();) {
      const std::int32_t key = it->first;
      if (!it->second.leaving && !(keepOne && key == kept)) {
        Release(key);
        released = true;
      }
      it = entries_.upper_bound(key);
    }
  }
}

void CWindowMap::RemoveAll() { ReleaseAll(false, 0); }

void CWindowMap::RemoveAllExcept(std::int32_t key) { ReleaseAll(true, key); }

bool CWindowMap::AnyWindow() {
  bool any = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const std::int32_t key = it->first;
    if (it->second.window->QueryAny()) any = true;
    it = entries_.upper_bound(key);
  }
  return any;
}

bool CWindowMap::AllWindows() {
  bool all = true;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const std::int32_t key = it->first;
    if (!it->second.window->QueryAll()) all = false;
    it = entries_.upper_bound(key);
  }
  return all;
}

}  // namespace marrowby
