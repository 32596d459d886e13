#pragma once
// A block from std::malloc with its size, freed with std::free: the one owner
// of what the C codecs hand out (libjpeg's memory destination grows its
// stream with malloc and realloc, libpng's rows are allocated for it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace marrowby::platform {

class MallocBlock {
 public:
  MallocBlock() = default;
  // Takes over `data` (from std::malloc or null) of `size` bytes.
  MallocBlock(std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  MallocBlock(MallocBlock&& other) noexcept
      : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
  MallocBlock& operator=(MallocBlock&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  // A new block of `size` bytes, uninitialised; empty when malloc refuses.
  static MallocBlock Allocate(std::size_t size) {
    return MallocBlock(static_cast<std::uint8_t*>(std::malloc(size)), size);
  }

  std::uint8_t* get() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return data_ == nullptr; }
  explicit operator bool() const { return data_ != nullptr; }

  // Gives the block up to a caller that frees it with std::free.
  std::uint8_t* release() {
    size_ = 0;
    return data_.release();
  }
  void reset() {
    data_.reset();
    size_ = 0;
  }

 private:
  struct Free {
    void operator()(std::uint8_t* block) const { std::free(block); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace marrowby::platform
