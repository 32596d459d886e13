#pragma once
// The service as processes: a supervisor that holds the address, forks the
// workers, starts another when one dies, and on SIGTERM or SIGINT has them
// drain and waits for them. The card engine is single-threaded, so cores are
// used by processes; each worker listens on its own SO_REUSEPORT socket.
#include <functional>
#include <string>

#include "serve/listen_address.h"
#include "serve/service_metrics.h"

namespace marrowby::serve {

struct SupervisorOptions {
  ListenAddress listen;
  int workers = 1;
};

// Runs in a forked worker with its socket (bound, not listening); calls
// ready() once it takes connections, returns the worker's exit status.
using WorkerMain = std::function<int(int listenFd, const std::function<void()>& ready)>;

// Binds the address (port 0: the kernel picks one, which every worker then
// shares), starts the workers, calls announce with the address once all are
// ready, and supervises them until SIGTERM, SIGINT or SIGHUP. Returns 0 when every
// worker drained cleanly; 1 when the address cannot be bound or the first
// workers do not start, with the reason in *error.
int RunSupervisor(const SupervisorOptions& options, ServiceMetrics& metrics,
                  const WorkerMain& worker, const std::function<void(const ListenAddress&)>& announce,
                  std::string* error);

}  // namespace marrowby::serve
