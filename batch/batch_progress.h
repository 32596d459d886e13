#pragma once
// The progress line of a batch on standard error, only when that is a
// terminal: cards done of the total, cards per second and the time left,
// redrawn in place at most ten times a second. Other lines for standard
// error (a row's error) go through Note, so they never mix with it.
#include <chrono>
#include <cstddef>
#include <string_view>

namespace marrowby {

class BatchProgress {
 public:
  // shown: standard error is a terminal.
  BatchProgress(std::size_t total, bool shown);

  void Update(std::size_t done);
  void Note(std::string_view line);  // a whole line, with its '\n'
  // Takes the line away.
  void Finish();

 private:
  void Clear();

  std::size_t total_;
  bool shown_;
  bool drawn_ = false;
  std::size_t done_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace marrowby
