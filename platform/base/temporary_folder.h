#pragma once
// A new folder for one run's scratch files, in the system's place for them
// (TMPDIR or /tmp; GetTempPathW on Windows), that only this user can enter
// (mode 0700; on Windows the user's own temporary folder is private
// already). Removed with everything in it when its owner goes.
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace marrowby::platform {

class TemporaryFolder {
 public:
  // "<temp>/<prefix>XXXXXX" with a fresh suffix; the reason when none can be made.
  static Result<TemporaryFolder> Make(std::string_view prefix);

  TemporaryFolder(TemporaryFolder&& other) noexcept;
  TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  // UTF-8, without a trailing separator.
  const std::string& path() const { return path_; }

  // Leaves the folder to the caller, who removes it.
  void Release() { path_.clear(); }

 private:
  explicit TemporaryFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace marrowby::platform
