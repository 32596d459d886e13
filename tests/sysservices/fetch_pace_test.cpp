/*
 * Runs a table test of FetchPace. Each row creates a pace from its limits at the clock's zero,
 * feeds timed byte counts through Count, and expects one Verdict from Judge at a given moment.
 * With 1024 and 30 as the first two limits, 30 * 1024 bytes arriving by 30 000 ms is still Going.
 * A byte every 5 s is TooSlow.
 */
#include "sysservices/fetch_pace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marrowby {
namespace {

using Verdict = FetchPace::Verdict;
using std::chrono::milliseconds;

// A fetch as a list of (ms after the start, bytes that came then), judged at
// `judgedAt` ms: the floor is over the last window, a sliding one.
TEST(FetchPace, JudgesTheLastWindowAndTheWholeFetch) {
  struct Arrival {
    int at;
    int bytes;
  };
  struct Case {
    const char* what;
    FetchLimits limits;
    std::vector<Arrival> arrivals;
    int judgedAt;
    Verdict expected;
  };
  const FetchLimits floor{1024, 30, 0};
  const Case cases[] = {
      {"young: the window is not full yet", floor, {}, 29'999, Verdict::Going},
      {"nothing for 30 s", floor, {}, 30'000, Verdict::TooSlow},
      {"a byte every 5 s", floor,
       {{5'000, 1}, {10'000, 1}, {15'000, 1}, {20'000, 1}, {25'000, 1}, {30'000, 1}}, 30'000,
       Verdict::TooSlow},
      {"just the floor in the window", floor, {{1'000, 30 * 1024}}, 30'000, Verdict::Going},
      {"a burst long ago, then a trickle", floor,
       {{1'000, 1 << 20}, {40'000, 10}, {60'000, 10}}, 70'000, Verdict::TooSlow},
      {"a burst inside the last 30 s", floor, {{1'000, 10}, {45'000, 1 << 20}}, 70'000,
       Verdict::Going},
      {"no floor", {0, 30, 0}, {}, 100'000, Verdict::Going},
      {"the deadline", {1024, 30, 300}, {{1'000, 1 << 30}}, 300'000, Verdict::TooLate},
      {"before the deadline", {0, 30, 300}, {}, 299'999, Verdict::Going},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Time points are offsets from the clock's zero, so no real time passes and the verdicts are
    // exact at their boundaries.
    const FetchPace::Clock::time_point start{};
    FetchPace pace(c.limits, start);
    for (const Arrival& a : c.arrivals) pace.Count(std::uint64_t(a.bytes), start + milliseconds(a.at));
    EXPECT_EQ(pace.Judge(start + milliseconds(c.judgedAt)), c.expected);
  }
}

}  // namespace
}  // namespace marrowby
