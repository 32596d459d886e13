// Jobs handed to worker processes: each job ends once, with its failure; a
// worker that dies fails the job it was making and the others are made.
#include "batch/worker_processes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <string_view>

namespace marrowby {
namespace {

struct Case {
  const char* name;
  std::size_t count;
  int workers;
  std::map<std::size_t, std::string> failures;  // expected; the rest succeed
};

TEST(WorkerJobs, EveryJobEndsOnceWithItsOutcome) {
  const std::string killed = "the worker process making it was killed by signal 9 (Killed)";
  const Case cases[] = {
      {"none", 0, 4, {}},
      {"one worker", 5, 1, {}},
      {"more workers than jobs", 3, 8, {}},
      {"a job fails", 20, 3, {{5, "bad row"}}},
      {"a worker dies", 20, 3, {{7, killed}}},
      {"the only worker dies twice", 6, 1, {{0, killed}, {5, killed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerJobs jobs;
    jobs.count = c.count;
    jobs.workers = c.workers;
    // Each job carries its own bytes: a worker started anew knows nothing else.
    jobs.describe = [](std::size_t job) { return "job " + std::to_string(job); };
    jobs.work = [&c](std::size_t job, std::string_view bytes) -> std::string {
      if (bytes != "job " + std::to_string(job)) return "carried " + std::string(bytes);
      const auto failure = c.failures.find(job);
      if (failure == c.failures.end()) return {};
      if (failure->second.starts_with("the worker")) std::raise(SIGKILL);
      return failure->second;
    };
    std::map<std::size_t, std::string> outcomes;
    int ends = 0;
    jobs.done = [&](std::size_t job, const std::string& failure) {
      ++ends;
      outcomes[job] = failure;
    };
    jobs.tick = [] {};
    platform::StopSignals stop;
    EXPECT_TRUE(RunWorkerJobs(jobs, stop).empty());
    EXPECT_EQ(ends, int(c.count));
    ASSERT_EQ(outcomes.size(), c.count);
    for (const auto& [job, failure] : outcomes) {
      const auto expected = c.failures.find(job);
      EXPECT_EQ(failure, expected == c.failures.end() ? "" : expected->second) << "job " << job;
    }
  }
}

TEST(WorkerJobs, AStopHandsOutNothingMore) {
  WorkerJobs jobs;
  jobs.count = 10;
  jobs.workers = 2;
  jobs.work = [](std::size_t, std::string_view) -> std::string { return {}; };
  std::size_t made = 0;
  jobs.done = [&](std::size_t, const std::string& failure) {
    EXPECT_EQ(failure, "");
    ++made;
  };
  jobs.tick = [] {};
  platform::StopSignals stop;
  std::raise(SIGTERM);  // before the first job: none is handed out
  const std::vector<std::size_t> notDone = RunWorkerJobs(jobs, stop);
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(notDone, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace marrowby
