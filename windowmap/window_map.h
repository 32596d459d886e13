#pragma once
// The framework's registry of window objects by integer key.
//
// The map holds window pointers without owning them: letting go of a window
// means calling its ReleaseWindow and forgetting the pointer. Every call out
// to a window (GetWindowId, SetMapKey, SetWindowMap, ReleaseWindow,
// QueryAny, QueryAll) may call back into the map - to look windows up, add
// them, or remove itself or others. The map stays safe through that:
//   - an entry is released at most once: while its ReleaseWindow runs it is
//     marked as leaving, so Remove, RemoveAll and RemoveAllExcept pass it
//     by, and Find still shows it (it is still in the map, as the window may
//     expect);
//   - an entry is erased as soon as its ReleaseWindow returns, so no other
//     window can reach a released (perhaps freed) window through the map;
//   - walks hold no iterator across a call out: each step looks for the
//     next key above the last one visited, so entries removed meanwhile are
//     never visited and entries added above the current key are.
// The map has no lock; it belongs to the thread running the windows.
#include <cstdint>
#include <map>

namespace marrowby {

class IWindowMap;

// The six operations of the framework's window interface the map calls.
class IMappedWindow {
 public:
  virtual void ReleaseWindow() = 0;
  virtual bool QueryAny() = 0;
  virtual std::int32_t GetWindowId() = 0;
  virtual void SetMapKey(std::int32_t key) = 0;
  virtual void SetWindowMap(IWindowMap* map) = 0;
  virtual bool QueryAll() = 0;

 protected:
  ~IMappedWindow() = default;
};

class IWindowMap {
 public:
  virtual IMappedWindow* Find(std::int32_t key) = 0;
  // key -1: GetWindowId() + 0x10000000 (wrapping). Returns the key used, or
  // -1 for a null window or a key in use (then nothing is changed or told).
  virtual std::int32_t Add(std::int32_t key, IMappedWindow* window) = 0;
  virtual bool Remove(std::int32_t key) = 0;
  // Asks every window, in ascending key order; true when any says yes.
  virtual bool AnyWindow() = 0;
  virtual void RemoveAll() = 0;
  virtual void RemoveAllExcept(std::int32_t key) = 0;
  virtual ~IWindowMap() = default;
  // Asks every window, in ascending key order; true when all say yes.
  virtual bool AllWindows() = 0;
};

inline constexpr std::int32_t kAutomaticWindowKey = -1;
inline constexpr std::uint32_t kAutomaticKeyOffset = 0x10000000;

class CWindowMap final : public IWindowMap {
 public:
  CWindowMap() = default;
  ~CWindowMap() override;
  CWindowMap(const CWindowMap&) = delete;
  CWindowMap& operator=(const CWindowMap&) = delete;

  IMappedWindow* Find(std::int32_t key) override;
  // Returns -1 too when the window removed itself while being told its key.
  std::int32_t Add(std::int32_t key, IMappedWindow* window) override;
  // False for an absent key, and for an entry whose release is under way.
  bool Remove(std::int32_t key) override;
  bool AnyWindow() override;
  // Releases every entry in ascending key order, including entries added
  // meanwhile, until the map is empty (apart from entries whose release an
  // outer call has under way).
  void RemoveAll() override;
  void RemoveAllExcept(std::int32_t key) override;
  bool AllWindows() override;

  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    IMappedWindow* window = nullptr;
    bool leaving = false;
  };
  // Marks the entry, calls ReleaseWindow, erases the entry.
  void Release(std::int32_t key);
  // Releases all entries but `kept` (when keepOne) that no outer call is
  // releasing already.
  void ReleaseAll(bool keepOne, std::int32_t kept);

  std::map<std::int32_t, Entry> entries_;
};

}  // namespace marrowby
