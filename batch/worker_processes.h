#pragma once
// Jobs done by worker processes under the one worker supervisor
// (platform/base/worker_supervisor.h). The drawing layer is single-threaded,
// so a batch uses processes: each worker keeps its own warm card engine for
// every job it is handed, and a crash takes one job with it, not the batch.
//
// The parent hands out jobs over each worker's channel, at most two at a
// time to each (one being made, one waiting), and reads back each job's
// outcome. A job travels as its index and what describe made of it: a
// forked worker (POSIX) sees what the parent built before, but on Windows a
// worker is the program started anew and knows only what the job carries.
// A worker ends when its channel closes.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/stop_signals.h"
#include "platform/base/worker_supervisor.h"

namespace marrowby {

struct WorkerJobs {
  std::size_t count = 0;  // jobs 0 .. count-1, handed out in order
  int workers = 1;
  // Here: what a worker needs to do a job, as bytes; none when not given.
  std::function<std::string(std::size_t job)> describe;
  // In a worker: does a job from its bytes; empty, or why it failed (one
  // line).
  std::function<std::string(std::size_t job, std::string_view bytes)> work;
  // Here, as each job ends, in the order they end.
  std::function<void(std::size_t job, const std::string& failure)> done;
  // Here, about ten times a second and after every job.
  std::function<void()> tick;
  // Windows: the arguments that start this program as a worker, whose
  // main() then calls ServeWorkerJobs (see platform/base/worker_supervisor.h).
  std::vector<std::string> workerArguments;
};

// A worker's loop: does each job handed to it with work until its channel
// closes; returns its exit status.
using JobWork = std::function<std::string(std::size_t job, std::string_view bytes)>;
int ServeWorkerJobs(platform::WorkerChannel& channel, const JobWork& work);

// Runs the jobs. On the first stop request no job is handed out any more
// and the ones handed out are finished; on a second, the workers are ended
// (SIGTERM: a card being written is removed) and their jobs fail. A worker
// that dies fails the job it was making and is replaced. Returns the jobs
// never handed out, in order.
std::vector<std::size_t> RunWorkerJobs(const WorkerJobs& jobs, platform::StopSignals& stop);

}  // namespace marrowby
