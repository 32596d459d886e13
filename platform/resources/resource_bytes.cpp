/*
 * Copies a resource's bytes out of a module by finding it by the low 16 bits of id, sizing it,
 * then loading and locking it; a null buffer returns only the size.
 */
#include "platform/resources/resource_bytes.h"

#include <algorithm>
#include <cstring>

namespace marrowby {

std::uint32_t GetResourceBytes(void* buffer, std::uint32_t bufferSize,
                               platform::HMODULE module, const char16_t* type, int id) {
  using namespace platform;
  if (module == nullptr || type == nullptr) return 0;
  const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (resource == nullptr) return 0;
  const DWORD size = SizeofResource(module, resource);
  if (buffer == nullptr) return size;
  const HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  // A failed load or lock gives 0 even when the resource exists.
  if (bytes == nullptr) return 0;
  // A smaller buffer gets the first bytes only: size 100 with bufferSize 64 copies and returns 64.
  const std::uint32_t count = std::min(size, bufferSize);
  std::memcpy(buffer, bytes, count);
  FreeResource(loaded);
  return count;
}

}  // namespace marrowby
