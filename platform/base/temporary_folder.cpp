#include "platform/base/temporary_folder.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace marrowby::platform {
namespace {

void RemoveTree(const std::string& utf8) {
  if (utf8.empty()) return;
  // From UTF-8 explicitly: on Windows a narrow path would be read in the
  // ANSI code page.
  const std::u8string bytes(utf8.begin(), utf8.end());
  std::error_code ignored;  // best effort: a file still open on Windows stays
  std::filesystem::remove_all(std::filesystem::path(bytes), ignored);
}

}  // namespace

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept {
  if (this != &other) {
    RemoveTree(path_);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TemporaryFolder::~TemporaryFolder() { RemoveTree(path_); }

}  // namespace marrowby::platform
