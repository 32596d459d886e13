/*
 * Opens the file read-only, checks that it is a non-empty regular file, and maps its whole size
 * private and read-only until the destructor unmaps it.
 */
#include "platform/base/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/base/unique_fd.h"

namespace marrowby::platform {

std::unique_ptr<FileMapping> FileMapping::Open(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from blocking the open; S_ISREG then refuses it.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
    return nullptr;
  return Map(fd.get(), static_cast<std::size_t>(st.st_size));
}

std::unique_ptr<FileMapping> FileMapping::Map(int fd, std::size_t size) {
  // mmap rejects a length of 0, so a zero size is refused first.
  if (size == 0) return nullptr;
  void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (base == MAP_FAILED) return nullptr;
  return std::unique_ptr<FileMapping>(new FileMapping(base, size));
}

FileMapping::~FileMapping() { munmap(base_, size_); }

}  // namespace marrowby::platform
