#include "serve/worker_supervisor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/base/stop_signals.h"
#include "platform/base/unique_fd.h"
#include "platform/base/worker_supervisor.h"

namespace marrowby::serve {
namespace {

using Clock = std::chrono::steady_clock;

// A worker that dies this soon after its start is started again only after
// the same pause, so a worker that cannot run does not spin the machine.
constexpr std::chrono::milliseconds kQuickDeath{1000};
// The first workers must be ready within this.
constexpr std::chrono::seconds kStartTimeout{60};

}  // namespace

platform::Result<int> RunSupervisor(const SupervisorOptions& options, ServiceMetrics& metrics,
                                    const WorkerMain& worker, const SupervisorEvents& events) {
  ListenAddress address = options.listen;
  platform::UniqueFd reserve(BindReusablePort(address));
  if (reserve.get() < 0) {
    return platform::Failure{"cannot listen on " + FormatListenAddress(address) + ": " +
                             std::strerror(errno)};
  }
  // Port 0 becomes the port the kernel chose; the reserved socket keeps it
  // for the workers (it never listens, so it takes no connections).
  address.port = BoundPort(reserve.get()).value_or(0);

  platform::StopSignals stop;
  platform::WorkerSupervisorOptions supervision;
  supervision.workers = options.workers;
  supervision.restartPause = kQuickDeath;
  supervision.endWithSupervisor = true;
  platform::WorkerSupervisor supervisor(
      supervision,
      [&](platform::WorkerChannel& channel) {
        reserve.reset();
        const platform::UniqueFd fd(BindReusablePort(address));
        if (fd.get() < 0) return 1;
        return worker(fd.get(), [&channel] {
          const char byte = 'r';
          const platform::FilePiece ready[] = {{&byte, 1}};
          channel.Write(ready);
        });
      },
      stop);

  int ready = 0;
  bool started = false;  // the first workers all ready
  int startFailures = 0;
  bool stopping = false;
  bool clean = true;
  std::string failure;
  platform::WorkerEvents watched;
  watched.received = [&](platform::WorkerId, std::string_view bytes) {
    if (started) return;
    ready += static_cast<int>(bytes.size());
    if (ready >= options.workers && !stopping) {
      started = true;
      events.announce(address);
    }
  };
  watched.ended = [&](platform::WorkerId id, const platform::WorkerEnd& end) {
    if (stopping) {
      // A worker stopped before it set up its handler dies of the signal.
      if ((end.killed || end.code != 0) && !end.stopped) clean = false;
      return;
    }
    if (!started) ++startFailures;
    events.report("worker " + std::to_string(id) +
                  (end.killed ? " was killed by signal " + std::to_string(end.code)
                              : " exited with status " + std::to_string(end.code)) +
                  "; starting another");
    if (started) metrics.CountWorkerRestart();
  };
  const auto stopAll = [&] {
    stopping = true;
    supervisor.StopAll();
  };

  const Clock::time_point startBy = Clock::now() + kStartTimeout;
  while (!(stopping && supervisor.Running() == 0)) {
    if (!stopping) {
      if (const platform::Result<> begun = supervisor.StartMissing(); !begun) {
        events.report("cannot start a worker: " + begun.reason());
      }
    }
    if (!started && !stopping && (startFailures >= options.workers || Clock::now() > startBy)) {
      failure = "the workers did not start";
      clean = false;
      stopAll();
    }
    std::chrono::milliseconds timeout{-1};
    if (!stopping && supervisor.Running() < std::size_t(options.workers)) {
      timeout = std::max(std::chrono::milliseconds(1),
                         std::chrono::duration_cast<std::chrono::milliseconds>(
                             supervisor.NextStart() - Clock::now()));
    } else if (!started) {
      timeout = std::chrono::milliseconds(1000);
    }
    if (!supervisor.Wait(timeout, watched)) {
      stopAll();
      break;
    }
    if (stop.Count() > 0 && !stopping) stopAll();  // SIGTERM, SIGINT, SIGHUP
  }
  supervisor.Drain();
  if (!failure.empty()) return platform::Failure{failure};
  return clean ? 0 : 1;
}

}  // namespace marrowby::serve
