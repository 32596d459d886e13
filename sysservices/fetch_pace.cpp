#include "sysservices/fetch_pace.h"

#include <atomic>

namespace marrowby {
namespace {

// Set once by a program's options before its first fetch; atomic members so
// that a fetch on another thread reads a whole value.
struct DefaultLimits {
  std::atomic<std::uint32_t> floorBytesPerSecond{FetchLimits{}.floorBytesPerSecond};
  std::atomic<std::uint32_t> floorSeconds{FetchLimits{}.floorSeconds};
  std::atomic<std::uint32_t> deadlineSeconds{FetchLimits{}.deadlineSeconds};
};

DefaultLimits& Defaults() {
  static DefaultLimits limits;
  return limits;
}

}  // namespace

FetchLimits DefaultFetchLimits() {
  const DefaultLimits& d = Defaults();
  return {d.floorBytesPerSecond, d.floorSeconds, d.deadlineSeconds};
}

void SetDefaultFetchLimits(const FetchLimits& limits) {
  DefaultLimits& d = Defaults();
  d.floorBytesPerSecond = limits.floorBytesPerSecond;
  d.floorSeconds = limits.floorSeconds;
  d.deadlineSeconds = limits.deadlineSeconds;
}

FetchPace::FetchPace(const FetchLimits& limits, Clock::time_point start)
    : limits_(limits), start_(start) {
  samples_.push_back({start, 0});
}

void FetchPace::Count(std::uint64_t bytes, Clock::time_point now) {
  total_ += bytes;
  // One sample per tenth of a second is fine enough for a window of seconds.
  if (now - samples_.back().at >= std::chrono::milliseconds(100)) {
    samples_.push_back({now, total_});
  } else {
    samples_.back().total = total_;
  }
}

FetchPace::Verdict FetchPace::Judge(Clock::time_point now) {
  if (limits_.deadlineSeconds != 0 && now - start_ >= std::chrono::seconds(limits_.deadlineSeconds)) {
    return Verdict::TooLate;
  }
  if (limits_.floorBytesPerSecond == 0 || limits_.floorSeconds == 0) return Verdict::Going;
  const auto window = std::chrono::seconds(limits_.floorSeconds);
  if (now - start_ < window) return Verdict::Going;
  // The window starts at the latest sample no later than now - window.
  while (samples_.size() > 1 && samples_[1].at <= now - window) samples_.pop_front();
  const std::uint64_t came = total_ - samples_.front().total;
  const std::uint64_t floor = std::uint64_t(limits_.floorBytesPerSecond) * limits_.floorSeconds;
  return came < floor ? Verdict::TooSlow : Verdict::Going;
}

}  // namespace marrowby
