#pragma once
// Where the cards of a batch go. A row's "output" is outside input naming a
// path, so it may only name a card file inside the output folder: a plain
// file name ending in .jpg or .jpeg, with no '/', no control character and
// no leading '.' (no hidden file, no "." or ".."). And no two cards of one
// batch share a file: a name an earlier row took gets "_2", "_3"... before
// its extension.
#include <string>
#include <string_view>
#include <unordered_set>

namespace marrowby {

// Why a row's file name cannot be used; empty when it can. The name is UTF-8.
std::string RefusedCardFileName(std::string_view name);

class DistinctFileNames {
 public:
  // name itself when no earlier call took it, else the first of name_2,
  // name_3... (before the extension) that is free, cut at a character to
  // stay within 255 bytes.
  std::string Take(const std::string& name);

 private:
  std::unordered_set<std::string> taken_;
};

}  // namespace marrowby
