#include "serve/worker_supervisor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/base/stop_signals.h"
#include "platform/base/tcp_socket.h"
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
  // One listening socket, made here and inherited by every worker: they
  // share its queue and no other program can listen on the address (no
  // SO_REUSEPORT), so a second service there fails here, not quietly.
  platform::UniqueFd listening(BindPort(address));
  if (listening.get() < 0 && errno == EADDRINUSE) {
    return platform::Failure{"cannot listen on " + FormatListenAddress(address) +
                             ": the address is in use (is another marrowby-serve running "
                             "there?)"};
  }
  if (listening.get() < 0 || !platform::ListenOn(listening.get(), options.backlog)) {
    return platform::Failure{"cannot listen on " + FormatListenAddress(address) + ": " +
                             std::strerror(errno)};
  }
  // Port 0 becomes the port the kernel chose.
  address.port = BoundPort(listening.get()).value_or(0);

  platform::StopSignals stop;
  platform::WorkerSupervisorOptions supervision;
  supervision.workers = options.workers;
  supervision.restartPause = kQuickDeath;
  supervision.endWithSupervisor = true;
  platform::WorkerSupervisor supervisor(
      supervision,
      [&](platform::WorkerChannel& channel) {
        return worker(listening.get(), [&channel] {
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
    metrics.ReleaseWorkerSlot(id);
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
    // The workers drain what waits in the queue; once the last closes its
    // copy, the socket is gone and the address free.
    listening.reset();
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
