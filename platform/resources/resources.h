#pragma once
// Resources: (type, id, language) -> bytes, carried by a file in a resource
// pack (docs/resource-pack.md). The executable's own pack is linked into it.
#include <cstddef>
#include <cstdint>

#include "platform/base/win_types.h"

namespace marrowby::platform {

struct HMODULE__;
struct HRSRC__;
using HMODULE = HMODULE__*;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

// A name argument is either a UTF-16 string or an integer id in the low 16
// bits of the pointer.
inline LPCWSTR MAKEINTRESOURCEW(int id) {
  return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(LPCWSTR name) {
  return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

inline constexpr WORD LANG_NEUTRAL = 0;

// nullptr: the running executable's own pack (an executable that does not
// link marrowby_resource_pack has one with no resources). Named modules are
// not known. A null module given to the calls below also means this one.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
// Maps a file and reads its pack without running anything. A file without a
// pack gives a module with no resources; a damaged pack gives null.
HMODULE LoadLibraryW(LPCWSTR path);
BOOL FreeLibrary(HMODULE module);

// Type and name strings compare without regard to case ("png" finds "PNG").
// FindResourceW takes the language-neutral resource when there is one, else
// the one with the lowest language; FindResourceExW wants the language given.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The bytes point into the module's mapping (never copied) and stay valid
// while the module is loaded; FreeResource has nothing to release.
const void* LockResource(HGLOBAL loaded);
BOOL FreeResource(HGLOBAL loaded);

// Collects changes to a file's pack; EndUpdateResourceW writes them by
// replacing the file atomically (new file beside it, fsync, rename). The
// file's own content before the pack is kept; on failure the file is left
// as it was. The handle is gone after EndUpdateResourceW either way.
HANDLE BeginUpdateResourceW(LPCWSTR path, BOOL deleteExistingResources);
// data null with size 0 deletes the resource.
BOOL UpdateResourceW(HANDLE update, LPCWSTR type, LPCWSTR name, WORD language,
                     const void* data, DWORD size);
BOOL EndUpdateResourceW(HANDLE update, BOOL discard);

// Modules from LoadLibraryW not yet freed plus updates not yet ended; the
// executable's own module is not counted. For leak checks.
std::size_t OpenResourceHandleCount();

}  // namespace marrowby::platform
