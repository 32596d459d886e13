#pragma once
// How long a fetch may take: a floor under its rate and a deadline over it.
//
// A server that sends a byte now and then never stalls (each byte restarts
// the stall time), yet would keep a fetch going for hours. So a fetch also
// ends when, over the last `floorSeconds`, fewer than floorBytesPerSecond *
// floorSeconds bytes came (a sliding window, judged once the fetch is that
// old), or when the whole fetch, redirects included, has taken
// `deadlineSeconds`. Plain arithmetic on the times the caller hands in, so
// it is tested without a clock.
#include <chrono>
#include <cstdint>
#include <deque>

namespace marrowby {

struct FetchLimits {
  std::uint32_t floorBytesPerSecond = 1024;  // 0: no floor
  std::uint32_t floorSeconds = 30;
  std::uint32_t deadlineSeconds = 300;  // 0: no deadline
};

// What every CInternet made from now on starts with (a program's options
// set it once); FetchLimits{} until then.
FetchLimits DefaultFetchLimits();
void SetDefaultFetchLimits(const FetchLimits& limits);

class FetchPace {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Verdict { Going, TooSlow, TooLate };

  FetchPace(const FetchLimits& limits, Clock::time_point start);

  // Bytes that arrived (headers or body) at `now`.
  void Count(std::uint64_t bytes, Clock::time_point now);
  // Whether the fetch may go on at `now`.
  Verdict Judge(Clock::time_point now);

 private:
  struct Sample {
    Clock::time_point at;
    std::uint64_t total;  // bytes counted up to then
  };
  FetchLimits limits_;
  Clock::time_point start_;
  std::uint64_t total_ = 0;
  std::deque<Sample> samples_;  // the window's start and what came since, oldest first
};

}  // namespace marrowby
