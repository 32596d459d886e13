#pragma once
// Jobs done by worker processes under the one worker supervisor
// (platform/base/worker_supervisor.h). The drawing layer is single-threaded,
// so a batch uses processes: each worker keeps its own warm card engine for
// every job it is handed, and a crash takes one job with it, not the batch.
//
// A job is an index into what the parent built before the workers started
// (they see it as it was then): the parent hands out indices over each
// worker's channel, at most two at a time to each (one being made, one
// waiting), and reads back each job's outcome. A worker ends when its
// channel closes.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/stop_signals.h"

namespace marrowby {

struct WorkerJobs {
  std::size_t count = 0;  // jobs 0 .. count-1, handed out in order
  int workers = 1;
  // In a worker: does a job; empty, or why it failed (one line).
  std::function<std::string(std::size_t job)> work;
  // Here, as each job ends, in the order they end.
  std::function<void(std::size_t job, const std::string& failure)> done;
  // Here, about ten times a second and after every job.
  std::function<void()> tick;
};

// Runs the jobs. On the first stop request no job is handed out any more
// and the ones handed out are finished; on a second, the workers are ended
// (SIGTERM: a card being written is removed) and their jobs fail. A worker
// that dies fails the job it was making and is replaced. Returns the jobs
// never handed out, in order.
std::vector<std::size_t> RunWorkerJobs(const WorkerJobs& jobs, platform::StopSignals& stop);

}  // namespace marrowby
