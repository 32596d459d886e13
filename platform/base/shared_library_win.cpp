#include "platform/base/shared_library.h"

#include <windows.h>

#include <utility>

#include "platform/base/wide_path.h"
#include "platform/base/win32_error.h"

namespace marrowby::platform {
namespace {

HMODULE AsModule(void* handle) { return static_cast<HMODULE>(handle); }

}  // namespace

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::FreeLibrary(AsModule(handle_));
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      name_(std::move(other.name_)),
      error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::FreeLibrary(AsModule(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
    name_ = std::move(other.name_);
    error_ = std::move(other.error_);
  }
  return *this;
}

SharedLibrary SharedLibrary::Open(const char* soname) {
  SharedLibrary library;
  if (soname == nullptr || soname[0] == '\0') {
    library.error_ = "no library named";
    return library;
  }
  library.name_ = soname;
  // A bare name is looked for in the program's folder and System32 only,
  // never the current folder or PATH, where anyone could plant a DLL of
  // that name; a path is taken as it stands.
  const std::wstring name = WidePath(soname);
  const bool bare = name.find_first_of(L"\\:") == std::wstring::npos;
  const DWORD search = bare ? LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                            : LOAD_WITH_ALTERED_SEARCH_PATH;
  library.handle_ = ::LoadLibraryExW(name.c_str(), nullptr, search);
  if (library.handle_ == nullptr) {
    library.error_ = library.name_ + ": cannot be loaded: " + Win32Message(::GetLastError());
  }
  return library;
}

void* SharedLibrary::Symbol(const char* name) {
  if (handle_ == nullptr) {
    if (error_.empty()) error_ = "no library loaded";
    return nullptr;
  }
  if (name == nullptr) {
    error_ = name_ + ": no symbol named";
    return nullptr;
  }
  // GetProcAddress hands out a FARPROC; the caller casts it to the real type.
  void* address = reinterpret_cast<void*>(::GetProcAddress(AsModule(handle_), name));
  if (address == nullptr) {
    error_ = name_ + ": undefined symbol: " + name;
    return nullptr;
  }
  error_.clear();
  return address;
}

}  // namespace marrowby::platform
