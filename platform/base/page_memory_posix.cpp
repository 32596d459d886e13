/*
 * Maps private anonymous read-write pages, which the kernel zero-fills, in whole pages or 2 MiB
 * units, and unmaps them by the size recorded at mapping. PrefaultPages asks the kernel to read in
 * an existing range ahead of use.
 */
#include "platform/base/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace marrowby::platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

PageBlock AllocatePages(std::size_t bytes, PageUse use) {
  // Large rounds 3 MiB up to 4 MiB; TouchNow rounds 5000 bytes up to 8192.
  const std::size_t size = RoundUp(bytes, use == PageUse::Large ? kHugePage : kPage);
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (use == PageUse::TouchNow ? MAP_POPULATE : 0);
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
  // MAP_FAILED is not null, so it is turned into an empty block here.
  if (base == MAP_FAILED) return {};
  if (use == PageUse::Large) ::madvise(base, size, MADV_HUGEPAGE);  // a hint; refusal is harmless
  return {base, size};
}

void FreePages(const PageBlock& block) {
  if (block.base != nullptr) ::munmap(block.base, block.size);
}

void PrefaultPages(const void* bytes, std::size_t size) {
  const long page = ::sysconf(_SC_PAGESIZE);
  if (bytes == nullptr || size == 0 || page <= 0) return;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(bytes);
  // madvise needs a page-aligned start, so the start is rounded down and the length grows to still
  // reach the end: page 4096, start 0x1010 and size 100 give 0x1000 and 116 bytes.
  const std::uintptr_t first = start & ~(std::uintptr_t(page) - 1);
  // MADV_POPULATE_READ came with Linux 5.14; older kernels refuse it.
  ::madvise(reinterpret_cast<void*>(first), start + size - first, MADV_POPULATE_READ);
}

}  // namespace marrowby::platform
