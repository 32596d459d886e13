#pragma once
// The cases of a table of damaged inputs: copies of one good input, each
// with one edit that a test names.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace marrowby::test {

struct EditedCopy {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

class EditedCopies {
 public:
  explicit EditedCopies(std::vector<std::uint8_t> good) : good_(std::move(good)) {}

  // `edit(bytes)` damages a copy of the good input.
  template <typename Edit>
  void Add(std::string name, Edit edit) {
    std::vector<std::uint8_t> bytes = good_;
    edit(bytes);
    copies_.push_back({std::move(name), std::move(bytes)});
  }

  const std::vector<std::uint8_t>& good() const { return good_; }
  std::vector<EditedCopy>::const_iterator begin() const { return copies_.begin(); }
  std::vector<EditedCopy>::const_iterator end() const { return copies_.end(); }

 private:
  std::vector<std::uint8_t> good_;
  std::vector<EditedCopy> copies_;
};

}  // namespace marrowby::test
