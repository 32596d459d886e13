#pragma once
// Owns a file descriptor: closed once, on every path. On Windows it is a C
// runtime descriptor (_open, _open_osfhandle), which owns its handle.
#include <utility>

namespace marrowby::platform {

// close(fd) on POSIX, _close(fd) on Windows; false with errno on a failure.
bool CloseDescriptor(int fd);

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) CloseDescriptor(fd_);
    fd_ = fd;
  }
  // Closes now and says whether the close succeeded: it can carry a delayed
  // write error that a destructor would swallow.
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || CloseDescriptor(fd);
  }

 private:
  int fd_;
};

}  // namespace marrowby::platform
