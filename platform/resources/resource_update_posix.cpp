// Updating a file's pack. BeginUpdateResourceW takes a copy of the whole file,
// so the changes apply to what the file was then; EndUpdateResourceW replaces
// the file through the one file writer, so a reader sees either the old file
// or the new one, never a mix, and a failure at any step leaves the old file
// as it was.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/atomic_file.h"
#include "platform/base/utf.h"
#include "platform/base/whole_file.h"
#include "platform/resources/pack_format.h"
#include "platform/resources/resource_update.h"
#include "platform/resources/resources.h"

namespace marrowby::platform {
namespace {

constexpr BOOL kTrue = 1;
constexpr BOOL kFalse = 0;

struct Item {
  pack::Entry entry;
  std::vector<std::uint8_t> owned;  // new data; existing data points into the copy
};

struct Update {
  std::string target;  // the real file, symbolic links resolved
  std::vector<std::uint8_t> original;
  std::uint64_t leadSize = 0;
  std::vector<Item> items;
};

struct UpdateTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::unique_ptr<Update>> updates;
  std::uintptr_t next = 1;
};

UpdateTable& Table() {
  static UpdateTable table;
  return table;
}

std::unique_ptr<Update> Take(HANDLE handle) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  const auto it = t.updates.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.updates.end()) return nullptr;
  auto update = std::move(it->second);
  t.updates.erase(it);
  return update;
}

bool ReadWholeFile(const std::string& path, Update& update) {
  WholeFileOptions regular;
  regular.regularFileOnly = true;
  Result<std::vector<std::uint8_t>> bytes = platform::ReadWholeFile(path, regular);
  if (!bytes) return false;
  update.original = std::move(bytes).value();
  return true;
}

// The file's own content, then the pack at its alignment and the trailer,
// through the one file writer (beside, flush, rename).
bool WriteReplacement(const Update& update, const std::vector<std::uint8_t>& packBytes) {
  std::vector<FilePiece> pieces = {{update.original.data(), update.leadSize}};
  std::vector<std::uint8_t> padding;
  std::vector<std::uint8_t> trailer;
  if (!packBytes.empty()) {
    padding.resize(pack::PackOffsetFor(update.leadSize) - update.leadSize);
    trailer = pack::MakeTrailer(update.leadSize, packBytes.size());
    pieces.push_back({padding.data(), padding.size()});
    pieces.push_back({packBytes.data(), packBytes.size()});
    pieces.push_back({trailer.data(), trailer.size()});
  }
  return WriteFileAtomically(update.target.c_str(), pieces).ok();
}

}  // namespace

HANDLE BeginUpdateResourceW(LPCWSTR path, BOOL deleteExistingResources) {
  if (path == nullptr || *path == 0) return nullptr;
  char resolved[PATH_MAX];
  if (realpath(Utf16ToUtf8(path).c_str(), resolved) == nullptr) return nullptr;
  auto update = std::make_unique<Update>();
  update->target = resolved;
  if (!ReadWholeFile(update->target, *update)) return nullptr;

  pack::FileLayout layout;
  std::vector<pack::Entry> existing;
  switch (pack::LocatePack(update->original, layout)) {
    case pack::Locate::kDamaged:
      return nullptr;
    case pack::Locate::kNoPack:
      break;
    case pack::Locate::kPack:
      if (!pack::ParsePack(layout.pack, existing)) return nullptr;
      break;
  }
  update->leadSize = layout.leadSize;
  if (!deleteExistingResources) {
    for (auto& e : existing) update->items.push_back({std::move(e), {}});
  }

  auto& t = Table();
  std::lock_guard lock(t.mutex);
  const std::uintptr_t token = (t.next++ << 4) | 0x9;
  t.updates.emplace(token, std::move(update));
  return reinterpret_cast<HANDLE>(token);
}

BOOL UpdateResourceW(HANDLE handle, LPCWSTR type, LPCWSTR name, WORD language, const void* data,
                     DWORD size) {
  auto typeId = pack::ResourceId::FromArgument(type);
  auto nameId = pack::ResourceId::FromArgument(name);
  if (!typeId || !nameId || (data == nullptr && size != 0)) return kFalse;

  auto& t = Table();
  std::lock_guard lock(t.mutex);
  const auto it = t.updates.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.updates.end()) return kFalse;
  auto& items = it->second->items;
  std::erase_if(items, [&](const Item& item) {
    return item.entry.language == language && item.entry.type.Matches(*typeId) &&
           item.entry.name.Matches(*nameId);
  });
  if (data == nullptr) return kTrue;

  Item item;
  item.owned.assign(static_cast<const std::uint8_t*>(data),
                    static_cast<const std::uint8_t*>(data) + size);
  item.entry = {std::move(*typeId), std::move(*nameId), language, item.owned};
  items.push_back(std::move(item));  // moving the vector keeps its buffer, so the span holds
  return kTrue;
}

BOOL EndUpdateResourceW(HANDLE handle, BOOL discard) {
  const auto update = Take(handle);
  if (!update) return kFalse;
  if (discard) return kTrue;
  // With no resources left the file goes back to its own content alone.
  std::vector<std::uint8_t> packBytes;
  if (!update->items.empty()) {
    std::vector<pack::Entry> entries;
    entries.reserve(update->items.size());
    for (const auto& item : update->items) entries.push_back(item.entry);
    if (!pack::BuildPack(entries, packBytes)) return kFalse;
  }
  return WriteReplacement(*update, packBytes) ? kTrue : kFalse;
}

std::size_t PendingResourceUpdateCount() {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  return t.updates.size();
}

}  // namespace marrowby::platform
