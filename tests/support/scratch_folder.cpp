#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/base/temporary_folder.h"
#include "platform/base/utf.h"

namespace marrowby::test {

namespace fs = std::filesystem;

namespace {

std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return "outside-a-test";
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised names carry '/'.
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// Read-only folders inside are made writable first, so that everything goes.
void RemoveAll(const fs::path& path) {
  std::error_code ignored;
  if (!fs::exists(fs::symlink_status(path, ignored))) return;
  for (auto it = fs::recursive_directory_iterator(path, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path, ignored);
}

}  // namespace

// A fresh name the system chose, not one of our own: suites of other
// checkouts share the temporary folder, and a name another run could make is
// one it could remove. The folder's owner is dropped at once: removal is
// ours, read-only entries included.
ScratchFolder::ScratchFolder(const std::string& stem) {
  auto made = platform::TemporaryFolder::Make(stem + "-" + TestName() + "-");
  if (!made) {
    throw fs::filesystem_error("cannot make a scratch folder: " + made.reason(), std::error_code());
  }
  const std::string& utf8 = made.value().path();
  path_ = fs::path(std::u8string(utf8.begin(), utf8.end()));
  made.value().Release();
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  RemoveAll(path_);
}

void ScratchFolder::Clear() const {
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add);
  for (const auto& entry : fs::directory_iterator(path_)) RemoveAll(entry.path());
}

std::string ScratchFolder::File(const std::string& name) const { return (path_ / name).string(); }

std::u16string ScratchFolder::File16(const std::string& name) const {
  return platform::Utf8ToUtf16(File(name));
}

std::vector<std::string> ScratchFolder::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> FolderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (entry.is_symlink()) name += " -> " + fs::read_symlink(entry.path()).string();
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace marrowby::test
