#include "platform/base/shared_pages.h"

#include <sys/mman.h>

namespace marrowby::platform {

// Maps anonymous shared pages: the kernel zero-fills them, and a later fork shares them with the
// child instead of copying them.
void* MakeSharedPages(std::size_t size) {
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  // mmap signals failure with MAP_FAILED, which is not null.
  return pages == MAP_FAILED ? nullptr : pages;
}

void ReleaseSharedPages(void* pages, std::size_t size) {
  if (pages != nullptr) ::munmap(pages, size);
}

}  // namespace marrowby::platform
