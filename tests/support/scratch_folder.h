#pragma once
// The one scratch folder of the test suites: made fresh for a test, named
// after it, and removed with everything in it at the end, read-only entries
// included (tests take rights away on purpose).
#include <filesystem>
#include <string>
#include <vector>

namespace marrowby::test {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& stem = "marrowby");
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }
  // The path of an entry, in the forms the code under test takes.
  std::string File(const std::string& name) const;
  std::u16string File16(const std::string& name) const;
  // Entry names, sorted.
  std::vector<std::string> Entries() const;
  // Empties it, keeping the folder itself.
  void Clear() const;

 private:
  std::filesystem::path path_;
};

// The folder's entries, sorted, links as "NAME -> TARGET".
std::vector<std::string> FolderListing(const std::filesystem::path& folder);

}  // namespace marrowby::test
