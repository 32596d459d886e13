#pragma once
// The service as processes: holds the address, has the one worker
// supervisor (platform/base/worker_supervisor.h) start the workers and
// replace one that dies, and on SIGTERM, SIGINT or SIGHUP has them drain and
// waits for them. The card engine is single-threaded, so cores are used by
// processes; the workers accept from one listening socket the supervisor
// made, and no other program can listen on the address beside them.
#include <functional>
#include <string>

#include "platform/base/result.h"
#include "serve/listen_address.h"
#include "serve/service_limits.h"
#include "serve/service_metrics.h"

namespace marrowby::serve {

struct SupervisorOptions {
  ListenAddress listen;
  int workers = 1;
  int backlog = kListenBacklog;
};

// Runs in a worker with the listening socket it shares; calls ready()
// once it takes connections, returns the worker's exit status.
using WorkerMain = std::function<int(int listenFd, const std::function<void()>& ready)>;

struct SupervisorEvents {
  // Once every worker is ready, with the address (port 0 becomes the port
  // the kernel chose).
  std::function<void(const ListenAddress&)> announce;
  // A line for the operator: a worker that died and was replaced, a worker
  // that could not be started. The caller names the program.
  std::function<void(const std::string&)> report;
};

// Listens on the address (port 0: the kernel picks one), starts the workers, announces the address once all are ready,
// and supervises them until SIGTERM, SIGINT or SIGHUP. The exit status: 0
// when every worker drained cleanly, 1 when one did not. A failure when the
// address cannot be bound (one that names the address in use: another
// service listens there) or the first workers do not start.
platform::Result<int> RunSupervisor(const SupervisorOptions& options, ServiceMetrics& metrics,
                                    const WorkerMain& worker, const SupervisorEvents& events);

}  // namespace marrowby::serve
