// Modules: a read-only mapping of a file (or the pack linked into the
// executable) and the entries parsed from it. Handles are tokens looked up in
// a table, never pointers we trust, so a freed or made-up handle is refused.
#include "platform/resources/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/file_mapping.h"
#include "platform/base/unique_fd.h"
#include "platform/base/utf.h"
#include "platform/resources/pack_format.h"
#include "platform/resources/resource_update.h"

// The executable's own pack, from marrowby_resource_pack (resources/). Weak:
// an executable that does not link it has a pack with no resources.
extern "C" {
extern const unsigned char marrowby_resource_pack_begin[] __attribute__((weak));
extern const unsigned char marrowby_resource_pack_end[] __attribute__((weak));
}

namespace marrowby::platform {
namespace {

constexpr BOOL kTrue = 1;
constexpr BOOL kFalse = 0;

using Fd = platform::UniqueFd;

struct Module {
  std::unique_ptr<FileMapping> mapping;  // null for the executable's pack and pack-less files
  std::vector<pack::Entry> entries;  // bytes point into the mapping
};

struct ModuleTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<const Module>> modules;
  std::uintptr_t next = 1;
  std::uintptr_t self = 0;
};

ModuleTable& Table() {
  static ModuleTable table;
  return table;
}

// Tokens are never reused; the low bits make them unlike any small integer.
std::uintptr_t AddLocked(ModuleTable& t, std::shared_ptr<const Module> module) {
  const std::uintptr_t token = (t.next++ << 4) | 0x5;
  t.modules.emplace(token, std::move(module));
  return token;
}

std::shared_ptr<const Module> MakeSelfModule() {
  auto module = std::make_shared<Module>();
  if (marrowby_resource_pack_begin != nullptr && marrowby_resource_pack_end != nullptr) {
    const std::span<const std::uint8_t> pack(
        marrowby_resource_pack_begin,
        static_cast<std::size_t>(marrowby_resource_pack_end - marrowby_resource_pack_begin));
    if (!pack::ParsePack(pack, module->entries)) return nullptr;
  }
  return module;
}

std::uintptr_t SelfToken() {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  if (t.self == 0) {
    if (auto module = MakeSelfModule()) t.self = AddLocked(t, std::move(module));
  }
  return t.self;
}

std::shared_ptr<const Module> Lookup(HMODULE handle) {
  const std::uintptr_t token =
      handle == nullptr ? SelfToken() : reinterpret_cast<std::uintptr_t>(handle);
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  const auto it = t.modules.find(token);
  return it == t.modules.end() ? nullptr : it->second;
}

// The entry a resource handle names, if it belongs to this module.
const pack::Entry* EntryOf(const Module& module, HRSRC resource) {
  const auto address = reinterpret_cast<std::uintptr_t>(resource);
  const auto first = reinterpret_cast<std::uintptr_t>(module.entries.data());
  const auto end = first + module.entries.size() * sizeof(pack::Entry);
  if (address < first || address >= end || (address - first) % sizeof(pack::Entry) != 0) {
    return nullptr;
  }
  return &module.entries[(address - first) / sizeof(pack::Entry)];
}

HRSRC HandleOf(const pack::Entry& entry) {
  return reinterpret_cast<HRSRC>(const_cast<pack::Entry*>(&entry));
}

// Reads a file's pack into a module. Null for a file we cannot map or a
// damaged pack.
std::shared_ptr<const Module> OpenModule(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  auto module = std::make_shared<Module>();
  if (st.st_size == 0) return module;
  const auto size = static_cast<std::size_t>(st.st_size);
  auto mapping = FileMapping::Map(fd.get(), size);
  if (!mapping) return nullptr;
  pack::FileLayout layout;
  switch (pack::LocatePack(mapping->bytes(), layout)) {
    case pack::Locate::kNoPack:
      return module;
    case pack::Locate::kDamaged:
      return nullptr;
    case pack::Locate::kPack:
      break;
  }
  if (!pack::ParsePack(layout.pack, module->entries)) return nullptr;
  module->mapping = std::move(mapping);
  return module;
}

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (moduleName != nullptr) return nullptr;
  return reinterpret_cast<HMODULE>(SelfToken());
}

HMODULE LoadLibraryW(LPCWSTR path) {
  if (path == nullptr || *path == 0) return nullptr;
  auto module = OpenModule(Utf16ToUtf8(path));
  if (!module) return nullptr;
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  return reinterpret_cast<HMODULE>(AddLocked(t, std::move(module)));
}

BOOL FreeLibrary(HMODULE module) {
  const auto token = reinterpret_cast<std::uintptr_t>(module);
  std::shared_ptr<const Module> released;  // unmapped outside the lock
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  if (token == 0 || token == t.self) return kFalse;
  const auto it = t.modules.find(token);
  if (it == t.modules.end()) return kFalse;
  released = std::move(it->second);
  t.modules.erase(it);
  return kTrue;
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  const auto m = Lookup(module);
  const auto typeId = pack::ResourceId::FromArgument(type);
  const auto nameId = pack::ResourceId::FromArgument(name);
  if (!m || !typeId || !nameId) return nullptr;
  for (const auto& e : m->entries) {
    if (e.language == language && e.type.Matches(*typeId) && e.name.Matches(*nameId)) {
      return HandleOf(e);
    }
  }
  return nullptr;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  const auto m = Lookup(module);
  const auto typeId = pack::ResourceId::FromArgument(type);
  const auto nameId = pack::ResourceId::FromArgument(name);
  if (!m || !typeId || !nameId) return nullptr;
  const pack::Entry* best = nullptr;
  for (const auto& e : m->entries) {
    if (e.type.Matches(*typeId) && e.name.Matches(*nameId) &&
        (best == nullptr || e.language < best->language)) {
      best = &e;
    }
  }
  return best == nullptr ? nullptr : HandleOf(*best);
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const auto m = Lookup(module);
  const pack::Entry* e = m ? EntryOf(*m, resource) : nullptr;
  return e == nullptr ? 0 : static_cast<DWORD>(e->bytes.size());
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const auto m = Lookup(module);
  const pack::Entry* e = m ? EntryOf(*m, resource) : nullptr;
  return e == nullptr ? nullptr : const_cast<std::uint8_t*>(e->bytes.data());
}

const void* LockResource(HGLOBAL loaded) { return loaded; }

BOOL FreeResource(HGLOBAL loaded) { return loaded != nullptr; }

std::size_t OpenResourceHandleCount() {
  std::size_t count = PendingResourceUpdateCount();
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  return count + t.modules.size() - (t.self != 0 ? 1 : 0);
}

}  // namespace marrowby::platform
