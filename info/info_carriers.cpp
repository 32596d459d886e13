// Loading and saving records through files, resource packs and modules.
#include <memory>

#include "platform/base/atomic_file.h"
#include "platform/resources/resource_bytes.h"
#include "platform/resources/xdata.h"
#include "info/info.h"
#include "platform/base/utf.h"

namespace marrowby {
namespace {

using namespace platform;

// Lets the unique_ptr call FreeLibrary, so every return path of LoadFromLibrary unloads the file
// it loaded.
struct LibraryCloser {
  void operator()(HMODULE__* module) const { FreeLibrary(module); }
};
using LibraryPtr = std::unique_ptr<HMODULE__, LibraryCloser>;

constexpr BOOL kKeepOthers = 0;  // BeginUpdateResourceW: do not delete existing resources
constexpr BOOL kDiscard = 1;     // EndUpdateResourceW: drop the collected changes
// Zero tells EndUpdateResourceW to write the collected changes into the file.
constexpr BOOL kCommit = 0;

}  // namespace

bool IInfo::LoadFromLibrary(const char16_t* path, LPCWSTR type, UINT id) {
  if (path == nullptr) return false;
  LibraryPtr library(LoadLibraryW(path));
  if (!library) return false;
  return LoadFromModule(library.get(), type, WORD(id));
}

bool IInfo::LoadFromModule(HMODULE module, LPCWSTR type, WORD id) {
  // The first call, with no buffer, yields the resource's size, which is used to reserve the
  // buffer; 0 means there is no such resource.
  const std::uint32_t size = GetResourceBytes(nullptr, 0, module, type, id);
  if (size == 0) return false;
  XData data;
  if (!data.EnsureCapacity(size, true)) return false;
  // The second call's result becomes the size, so only the bytes actually copied are parsed; 0
  // fails the load.
  data.SetSize(GetResourceBytes(data.data, data.capacity, module, type, id));
  if (data.size == 0) return false;
  return ParseBytes(data.data, data.size);
}

std::uint32_t IInfo::SaveBytesToResource(const char16_t* file, LPCWSTR type, WORD id,
                                         const std::uint8_t* bytes, std::uint32_t count) {
  if (file == nullptr || bytes == nullptr || count == 0) return 0;
  HANDLE update = BeginUpdateResourceW(file, kKeepOthers);
  if (update == nullptr) return 0;
  // On failure the handle is still closed, with kDiscard, so the file keeps its old resources.
  if (!UpdateResourceW(update, type, MAKEINTRESOURCEW(id), kInfoResourceLanguage,
                       bytes, count)) {
    EndUpdateResourceW(update, kDiscard);
    return 0;
  }
  return EndUpdateResourceW(update, kCommit) ? count : 0;
}

std::uint32_t IInfo::SaveToResource(const char16_t* file, LPCWSTR type, WORD id,
                                    bool scramble) const {
  if (file == nullptr) return 0;
  XData data;
  if (!data.EnsureCapacity(kInfoSaveBufferSize, true)) return 0;
  // The bytes stored are only what SerializeBytes wrote into the 2 MiB buffer; a count of 0 makes
  // SaveBytesToResource fail.
  const std::uint32_t count = SerializeBytes(data.data, data.capacity, scramble);
  return SaveBytesToResource(file, type, id, data.data, count);
}

bool IInfo::LoadFromFile(const char16_t* path) {
  XData data;
  // A file that cannot be read fails before any parsing.
  if (!data.ReadFileW(path, 0)) return false;
  return ParseBytes(data.data, data.size);
}

std::uint32_t IInfo::SaveBytesToFile(const char16_t* path, const std::uint8_t* bytes,
                                     std::uint32_t count) {
  if (path == nullptr || bytes == nullptr || count == 0) return 0;
  // The path is converted to UTF-8 for the atomic writer; count is returned only when the write
  // succeeds.
  return platform::WriteFileAtomically(platform::Utf16ToUtf8(path).c_str(), bytes, count) ? count : 0;
}

std::uint32_t IInfo::SaveToFile(const char16_t* path, bool scramble) const {
  XData data;
  if (!data.EnsureCapacity(kInfoSaveBufferSize, true)) return 0;
  // Same path as SaveToResource, ending in a whole-file replacement.
  const std::uint32_t count = SerializeBytes(data.data, data.capacity, scramble);
  return SaveBytesToFile(path, data.data, count);
}

}  // namespace marrowby
