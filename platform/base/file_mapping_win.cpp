#include "platform/base/file_mapping.h"

#include <windows.h>
#include <io.h>

#include "platform/base/wide_path.h"

namespace marrowby::platform {
namespace {

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

// The view keeps the file's section alive on its own, so the mapping
// object is closed at once.
void* MapView(HANDLE file, std::size_t size) {
  if (file == INVALID_HANDLE_VALUE || size == 0) return nullptr;
  const HandleCloser section{::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)};
  if (section.handle == nullptr) return nullptr;
  return ::MapViewOfFile(section.handle, FILE_MAP_READ, 0, 0, size);
}

}  // namespace

std::unique_ptr<FileMapping> FileMapping::Open(const std::string& path) {
  // Others may go on reading, writing, renaming or deleting the file while
  // it is open, as on POSIX. (Windows still refuses to replace a file while
  // a view of it is mapped.)
  const HandleCloser file{::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  LARGE_INTEGER size{};
  // A folder cannot be opened this way; a pipe or a device is not a disk file.
  if (file.handle == INVALID_HANDLE_VALUE || ::GetFileType(file.handle) != FILE_TYPE_DISK ||
      !::GetFileSizeEx(file.handle, &size) || size.QuadPart <= 0 ||
      static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) {
    return nullptr;
  }
  void* base = MapView(file.handle, static_cast<std::size_t>(size.QuadPart));
  if (base == nullptr) return nullptr;
  return std::unique_ptr<FileMapping>(new FileMapping(base, static_cast<std::size_t>(size.QuadPart)));
}

std::unique_ptr<FileMapping> FileMapping::Map(int fd, std::size_t size) {
  void* base = MapView(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), size);
  if (base == nullptr) return nullptr;
  return std::unique_ptr<FileMapping>(new FileMapping(base, size));
}

FileMapping::~FileMapping() { ::UnmapViewOfFile(base_); }

}  // namespace marrowby::platform
