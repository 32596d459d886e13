/*
 * Makes a uniquely named folder under the system temp directory with mkdtemp, hands out its path
 * and names of files inside it, and deletes the whole tree on destruction. Copying is deleted, so
 * only one object ever removes a given folder.
 */
#pragma once
// A scratch folder per test, removed with everything in it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace marrowby::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "marrowby-image-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; on failure path_ stays empty, and the destructor then
    // skips removal.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  // Lists the direct children's names only, in the iterator's unspecified order;
  // directory_iterator throws if the folder is missing.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace marrowby::testing
