#pragma once
// A whole regular file mapped read-only and private, unmapped once. Pages
// are read on first touch and shared by everyone who reads the mapping.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace marrowby::platform {

class FileMapping {
 public:
  // Null when the file cannot be opened, is not a regular file, is empty or
  // cannot be mapped. A FIFO is refused without waiting for a writer.
  static std::unique_ptr<FileMapping> Open(const std::string& path);
  // `size` bytes (more than 0) of an open file (a C runtime descriptor on
  // Windows); null when the file cannot be mapped.
  static std::unique_ptr<FileMapping> Map(int fd, std::size_t size);

  ~FileMapping();
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  std::span<const std::uint8_t> bytes() const {
    return {static_cast<const std::uint8_t*>(base_), size_};
  }

 private:
  FileMapping(void* base, std::size_t size) : base_(base), size_(size) {}
  void* base_;
  std::size_t size_;
};

}  // namespace marrowby::platform
