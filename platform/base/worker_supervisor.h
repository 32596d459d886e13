#pragma once
// Worker processes under one supervisor: started, replaced when one dies
// (after a pause when it died soon after its start, so a worker that cannot
// run does not spin the machine), stopped, drained and counted. The card
// engine is single-threaded, so the service and the batch use cores by
// processes; a crash takes one worker, not the program.
//
// Each worker has one channel to the supervisor: a byte stream both ways
// (POSIX: a socket pair; the supervisor sees the worker's end when the
// stream ends). What travels on it is the caller's.
//
// POSIX starts a worker by fork: WorkerMain runs in the child on what the
// parent built before. Windows has no fork; there a worker is the same
// program started again with WorkerSupervisorOptions::workerArguments and
// its channel on its standard input and output (pipes); the program's
// main() sees those arguments first, takes the channel (TakeWorkerChannel)
// and hands it to the same WorkerMain. Such a worker sees nothing the parent
// built: what it needs travels on the channel.
//
// Nothing here writes to the terminal: what a person should read comes to
// the caller as an event, for the caller's own words and program name.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/base/stop_signals.h"
#include "platform/base/write_all.h"

namespace marrowby::platform {

// The worker's end of its channel.
class WorkerChannel {
 public:
  // One descriptor both ways (a socket), or one to read and one to write
  // (pipes; C runtime descriptors on Windows).
  explicit WorkerChannel(std::intptr_t handle) : read_(handle), write_(handle) {}
  WorkerChannel(std::intptr_t read, std::intptr_t write) : read_(read), write_(write) {}

  // Exactly size bytes. False at the end of the stream (atEnd when it ended
  // before the first byte: the supervisor let the worker go) or on an error.
  bool ReadExactly(void* data, std::size_t size, bool& atEnd);
  // Every byte, in order; false when the supervisor is gone.
  bool Write(std::span<const FilePiece> pieces);

 private:
  std::intptr_t read_;
  std::intptr_t write_;
};

// In a program started as a worker (Windows: by workerArguments): its
// channel, on its standard input and output. Standard output then goes to
// standard error, so that nothing printed can break into the channel.
// ignoreInterrupt: as WorkerSupervisorOptions::workersIgnoreInterrupt.
WorkerChannel TakeWorkerChannel(bool ignoreInterrupt);

// How a worker ended.
struct WorkerEnd {
  bool killed = false;  // by a signal (Windows: terminated), else it exited
  int code = 0;         // the exit status, or the signal's number
  bool stopped = false;  // killed by the supervisor's own stop request

  // "ended with status 3", "was killed by signal 9 (Killed)"; Windows:
  // "was terminated", "was ended by exception 0xC0000005".
  std::string Describe() const;
};

// What a worker does with its channel; returns its exit status.
using WorkerMain = std::function<int(WorkerChannel& channel)>;

struct WorkerSupervisorOptions {
  int workers = 1;  // how many StartMissing keeps running
  // A worker that dies sooner than this after its start is replaced only
  // after the same pause.
  std::chrono::milliseconds restartPause{0};
  // Workers are stopped when the supervisor's process dies.
  bool endWithSupervisor = false;
  // Workers ignore the terminal's interrupt (sent to the whole process
  // group): the supervisor decides what it means.
  bool workersIgnoreInterrupt = false;
  // Windows: the arguments (after the program's own path) that start this
  // program as a worker. POSIX forks and does not use them.
  std::vector<std::string> workerArguments;
};

// The cores this process may run on: how many workers use the machine.
int CoresAvailable();

// Windows only: a worker's child process and its reader thread; what the
// readers received, for Wait.
struct WorkerProcess;
struct WorkerInbox;

// A worker, named by its process id.
using WorkerId = std::int64_t;

// The calling process's own id: in a worker, the WorkerId its supervisor
// knows it by.
WorkerId CurrentWorkerId();

struct WorkerEvents {
  // Bytes a worker sent, as they come (frames may be split or joined).
  std::function<void(WorkerId, std::string_view bytes)> received;
  // A worker is gone; its channel is closed and the process reaped.
  std::function<void(WorkerId, const WorkerEnd&)> ended;
};

class WorkerSupervisor {
 public:
  // stop: the requests to stop this supervisor reacts to; its handlers are
  // undone in the workers.
  WorkerSupervisor(const WorkerSupervisorOptions& options, WorkerMain main, StopSignals& stop);
  // Drains (below).
  ~WorkerSupervisor();
  WorkerSupervisor(const WorkerSupervisor&) = delete;
  WorkerSupervisor& operator=(const WorkerSupervisor&) = delete;

  // Starts workers until options.workers run, unless a pause after a quick
  // death holds the next start back. A start that fails says why (and holds
  // the next one back by the same pause).
  Result<> StartMissing();
  // When the next start may happen, when one is held back.
  std::chrono::steady_clock::time_point NextStart() const { return nextStart_; }

  // Sends bytes to a worker; false when its channel is broken (its end is
  // reported by Wait).
  bool Send(WorkerId worker, std::span<const std::uint8_t> bytes);
  // Closes a worker's channel (bytes it sent that made no sense, or no more
  // work): it leaves; its end is reported.
  void LetGo(WorkerId worker);
  // Asks every worker to stop now (POSIX: SIGTERM); their ends are reported
  // as they come, with WorkerEnd::stopped for those the request ended.
  void StopAll();

  // Waits up to timeout (negative: as long as it takes) for bytes from a
  // worker, a worker's end or a stop request, and reports the first two
  // through events. A failure is the wait's own.
  Result<> Wait(std::chrono::milliseconds timeout, const WorkerEvents& events);

  // Closes every channel and waits for every worker to leave; their ends
  // are not reported. A worker that does not leave at its channel's end
  // (one serving connections) is stopped first (StopAll).
  void Drain();

  // The workers running (not yet reported as ended).
  std::vector<WorkerId> Workers() const;
  std::size_t Running() const { return workers_.size(); }

 private:
  struct Worker {
    WorkerId id = -1;
    std::intptr_t channel = -1;
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<WorkerProcess> process;  // Windows: the child and its reader
  };

  Result<> StartOne();
  Worker* Find(WorkerId id);
  void Ended(std::size_t index, const WorkerEvents& events);

  WorkerSupervisorOptions options_;
  WorkerMain main_;
  StopSignals& stop_;
  std::vector<Worker> workers_;
  std::chrono::steady_clock::time_point nextStart_{};
  bool stopping_ = false;
  std::shared_ptr<WorkerInbox> inbox_;  // Windows: what the readers received
};

}  // namespace marrowby::platform
