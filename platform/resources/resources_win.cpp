// On Windows the resources are real PE resources: the executable's own are
// linked in by windres (resources/CMakeLists.txt makes the .rc from
// resources.list), other files are opened as data with LoadLibraryExW (no
// code of theirs runs), and updates go through the system's
// BeginUpdateResourceW. LockResource points into the mapped image, so the
// bytes are never copied.
#include "platform/resources/resources.h"

#include "platform/resources/resource_update.h"

// After our headers: the system's defines MAKEINTRESOURCEW, IS_INTRESOURCE
// and LANG_NEUTRAL as macros.
#include <windows.h>

#include <atomic>

namespace marrowby::platform {
namespace {

std::atomic<std::size_t> g_openModules{0};
std::atomic<std::size_t> g_pendingUpdates{0};

::HMODULE Native(HMODULE module) { return reinterpret_cast<::HMODULE>(module); }
::HRSRC Native(HRSRC resource) { return reinterpret_cast<::HRSRC>(resource); }
const wchar_t* Native(LPCWSTR text) { return reinterpret_cast<const wchar_t*>(text); }

// A null module means the running executable, as with the system's calls.
::HMODULE OrSelf(HMODULE module) {
  return module != nullptr ? Native(module) : ::GetModuleHandleW(nullptr);
}

}  // namespace

std::size_t PendingResourceUpdateCount() { return g_pendingUpdates.load(); }

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  return reinterpret_cast<HMODULE>(::GetModuleHandleW(Native(moduleName)));
}

HMODULE LoadLibraryW(LPCWSTR path) {
  if (path == nullptr) return nullptr;
  ::HMODULE module = ::LoadLibraryExW(Native(path), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module != nullptr) ++g_openModules;
  return reinterpret_cast<HMODULE>(module);
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr || !::FreeLibrary(Native(module))) return 0;
  --g_openModules;
  return 1;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (name == nullptr || type == nullptr) return nullptr;
  return reinterpret_cast<HRSRC>(::FindResourceW(OrSelf(module), Native(name), Native(type)));
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  if (name == nullptr || type == nullptr) return nullptr;
  return reinterpret_cast<HRSRC>(
      ::FindResourceExW(OrSelf(module), Native(type), Native(name), language));
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  if (resource == nullptr) return 0;
  return ::SizeofResource(OrSelf(module), Native(resource));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  if (resource == nullptr) return nullptr;
  return ::LoadResource(OrSelf(module), Native(resource));
}

const void* LockResource(HGLOBAL loaded) {
  return loaded != nullptr ? ::LockResource(loaded) : nullptr;
}

// Nothing to release: the bytes belong to the module's image.
BOOL FreeResource(HGLOBAL loaded) { return loaded != nullptr; }

HANDLE BeginUpdateResourceW(LPCWSTR path, BOOL deleteExistingResources) {
  if (path == nullptr) return nullptr;
  HANDLE update = ::BeginUpdateResourceW(Native(path), deleteExistingResources);
  if (update != nullptr) ++g_pendingUpdates;
  return update;
}

BOOL UpdateResourceW(HANDLE update, LPCWSTR type, LPCWSTR name, WORD language, const void* data,
                     DWORD size) {
  if (update == nullptr || type == nullptr || name == nullptr) return 0;
  return ::UpdateResourceW(update, Native(type), Native(name), language,
                           const_cast<void*>(data), size);
}

BOOL EndUpdateResourceW(HANDLE update, BOOL discard) {
  if (update == nullptr) return 0;
  // The handle is gone afterwards whatever the result.
  --g_pendingUpdates;
  return ::EndUpdateResourceW(update, discard);
}

std::size_t OpenResourceHandleCount() {
  return g_openModules.load() + g_pendingUpdates.load();
}

}  // namespace marrowby::platform
