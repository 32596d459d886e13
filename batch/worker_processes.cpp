#include "batch/worker_processes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>

#include "platform/base/worker_supervisor.h"

namespace marrowby {
namespace {

// One job being made and one waiting, so a worker never idles for the
// parent, and an interruption waits for two cards a worker at most.
constexpr std::size_t kJobsInFlight = 2;
constexpr std::chrono::milliseconds kTick{100};
constexpr std::uint32_t kMaxFailureBytes = 4096;

// Frames: the parent sends a job as 8 bytes, the length of its bytes
// (4 bytes) and its bytes; a worker answers with the job (8 bytes), the
// failure's length (4 bytes) and the failure.
struct JobFrame {
  std::uint64_t job;
  std::uint32_t bytes;
};
constexpr std::uint32_t kMaxJobBytes = 1 << 20;
struct OutcomeHeader {
  std::uint64_t job;
  std::uint32_t failureBytes;
};

struct Worker {
  std::deque<std::size_t> inFlight;
  std::string received;
};

}  // namespace

int ServeWorkerJobs(platform::WorkerChannel& channel, const JobWork& work) {
  std::string bytes;
  for (;;) {
    JobFrame frame{};
    bool atEnd = false;
    if (!channel.ReadExactly(&frame, sizeof frame, atEnd)) return atEnd ? 0 : 1;
    if (frame.bytes > kMaxJobBytes) return 1;
    bytes.resize(frame.bytes);
    if (!channel.ReadExactly(bytes.data(), bytes.size(), atEnd)) return 1;
    std::string failure = work(std::size_t(frame.job), bytes);
    if (failure.size() > kMaxFailureBytes) failure.resize(kMaxFailureBytes);
    const OutcomeHeader header{frame.job, std::uint32_t(failure.size())};
    const platform::FilePiece pieces[] = {{&header, sizeof header},
                                          {failure.data(), failure.size()}};
    if (!channel.Write(pieces)) return 1;
  }
}

namespace {

// The outcomes whole in what the worker sent; false when it sent what makes
// no sense (a job it was not given, an outsized failure).
bool TakeOutcomes(Worker& worker, const WorkerJobs& jobs) {
  for (;;) {
    OutcomeHeader header{};
    if (worker.received.size() < sizeof header) return true;
    std::memcpy(&header, worker.received.data(), sizeof header);
    if (header.failureBytes > kMaxFailureBytes) return false;
    if (worker.received.size() < sizeof header + header.failureBytes) return true;
    const std::string failure = worker.received.substr(sizeof header, header.failureBytes);
    worker.received.erase(0, sizeof header + header.failureBytes);
    const auto slot = std::find(worker.inFlight.begin(), worker.inFlight.end(),
                                std::size_t(header.job));
    if (slot == worker.inFlight.end()) return false;  // not a job it was given
    worker.inFlight.erase(slot);
    jobs.done(std::size_t(header.job), failure);
  }
}

}  // namespace

std::vector<std::size_t> RunWorkerJobs(const WorkerJobs& jobs, platform::StopSignals& stop) {
  platform::WorkerSupervisorOptions options;
  options.workers = int(std::min<std::size_t>(std::size_t(std::max(jobs.workers, 1)), jobs.count));
  // A worker that dies takes its job with it, so one that cannot run does
  // not spin: it is replaced at once.
  options.restartPause = std::chrono::milliseconds(0);
  options.workersIgnoreInterrupt = true;
  options.workerArguments = jobs.workerArguments;
  platform::WorkerSupervisor supervisor(
      options, [&jobs](platform::WorkerChannel& channel) { return ServeWorkerJobs(channel, jobs.work); },
      stop);

  std::map<platform::WorkerId, Worker> workers;
  std::deque<std::size_t> waiting;  // handed back by a worker that died
  std::size_t next = 0;
  std::vector<std::size_t> notDone;
  bool stopping = false;
  bool workersEnded = false;

  const auto havePending = [&] { return !waiting.empty() || next < jobs.count; };
  const auto takePending = [&] {
    if (!waiting.empty()) {
      const std::size_t job = waiting.front();
      waiting.pop_front();
      return job;
    }
    return next++;
  };

  platform::WorkerEvents events;
  events.received = [&](platform::WorkerId id, std::string_view bytes) {
    Worker& worker = workers[id];
    worker.received.append(bytes);
    if (!TakeOutcomes(worker, jobs)) supervisor.LetGo(id);
  };
  events.ended = [&](platform::WorkerId id, const platform::WorkerEnd& end) {
    // The job it was making fails, the ones waiting for it go to another.
    std::deque<std::size_t> unfinished = std::move(workers[id].inFlight);
    workers.erase(id);
    if (workersEnded) {
      notDone.insert(notDone.end(), unfinished.begin(), unfinished.end());
    } else if (!unfinished.empty()) {
      jobs.done(unfinished.front(), "the worker process making it " + end.Describe());
      unfinished.pop_front();
      waiting.insert(waiting.begin(), unfinished.begin(), unfinished.end());
    }
  };

  for (;;) {
    const int signals = stop.Count();
    stopping = stopping || signals > 0;
    if (signals > 1 && !workersEnded) {
      supervisor.StopAll();
      workersEnded = true;
    }

    if (!stopping && havePending()) {
      const platform::Result<> started = supervisor.StartMissing();
      if (supervisor.Running() == 0) {
        const std::string why = "no worker process could be started: " + started.reason();
        while (havePending()) jobs.done(takePending(), why);
      }
      for (const platform::WorkerId id : supervisor.Workers()) {
        Worker& worker = workers[id];
        while (worker.inFlight.size() < kJobsInFlight && havePending()) {
          const std::size_t job = takePending();
          const std::string described = jobs.describe ? jobs.describe(job) : std::string();
          const JobFrame frame{job, std::uint32_t(described.size())};
          std::vector<std::uint8_t> bytes(sizeof frame + described.size());
          std::memcpy(bytes.data(), &frame, sizeof frame);
          std::memcpy(bytes.data() + sizeof frame, described.data(), described.size());
          worker.inFlight.push_back(job);
          if (!supervisor.Send(id, bytes)) break;  // its end is seen below
        }
      }
    }

    const bool busy = std::any_of(workers.begin(), workers.end(),
                                  [](const auto& w) { return !w.second.inFlight.empty(); });
    if (!busy && (stopping || !havePending())) break;

    if (!supervisor.Wait(kTick, events)) break;
    jobs.tick();
  }

  supervisor.Drain();  // each worker sees its channel's end and leaves
  while (havePending()) notDone.push_back(takePending());
  std::sort(notDone.begin(), notDone.end());
  return notDone;
}

}  // namespace marrowby
