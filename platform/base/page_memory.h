#pragma once
// Fresh zero-filled pages straight from the system, for blocks too large to
// leave to malloc (a card's pixels): anonymous private mappings on POSIX,
// VirtualAlloc on Windows. Handing them back returns the memory at once.
#include <cstddef>

namespace marrowby::platform {

enum class PageUse {
  // Every page backed at once (MAP_POPULATE), for a block about to be
  // written whole: one call instead of a fault per page.
  TouchNow,
  // Rounded to 2 MiB and offered huge pages where the system gives them
  // without privileges (MADV_HUGEPAGE); plain pages on Windows, whose large
  // pages need a privilege.
  Large,
};

struct PageBlock {
  void* base = nullptr;  // null when the system refused
  std::size_t size = 0;  // bytes reserved, `bytes` rounded up
};

PageBlock AllocatePages(std::size_t bytes, PageUse use);
void FreePages(const PageBlock& block);

// Reads the pages of a read-only mapped block (a template in the
// executable's mapping) in one call, sparing a page fault per page. A hint:
// a system that refuses changes nothing.
void PrefaultPages(const void* bytes, std::size_t size);

}  // namespace marrowby::platform
