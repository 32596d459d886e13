#include "platform/base/page_memory.h"

#include <windows.h>

namespace marrowby::platform {
namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

PageBlock AllocatePages(std::size_t bytes, PageUse) {
  // Committed pages read as zero; Windows backs them on first touch either way.
  const std::size_t size = (bytes + kPage - 1) / kPage * kPage;
  void* base = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (base == nullptr) return {};
  return {base, size};
}

void FreePages(const PageBlock& block) {
  if (block.base != nullptr) ::VirtualFree(block.base, 0, MEM_RELEASE);
}

void PrefaultPages(const void* bytes, std::size_t size) {
  if (bytes == nullptr || size == 0) return;
  WIN32_MEMORY_RANGE_ENTRY range{const_cast<void*>(bytes), size};
  ::PrefetchVirtualMemory(::GetCurrentProcess(), 1, &range, 0);  // Windows 8 on; a hint
}

}  // namespace marrowby::platform
