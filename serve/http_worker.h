#pragma once
// One worker process's HTTP side: connections accepted from its listening
// socket, on one thread and one event loop, so a slow or idle client costs a
// socket and a timer, never the worker. A card is made on that thread
// between reads and writes: the card engine is single-threaded, and the
// service scales by processes (worker_supervisor.h).
#include <chrono>
#include <cstddef>
#include <functional>

#include "serve/access_log.h"
#include "serve/card_service.h"
#include "serve/service_limits.h"
#include "serve/service_metrics.h"

namespace marrowby::serve {

struct HttpWorkerOptions {
  // The request head (or the next one on a kept-alive connection) must be
  // whole within this.
  std::chrono::seconds idleTimeout = kDefaultIdleTimeout;
  // Open connections this worker holds at most, and those one client
  // address (an IPv6 client: its /64) may hold on it.
  std::size_t maxConnections = kMaxConnectionsPerWorker;
  std::size_t maxPerAddress = kMaxConnectionsPerAddress;
  // Each answer once written (the access log); none when empty.
  std::function<void(const AccessRecord&)> answered;
};

// Serves listenFd, a listening TCP socket (which other workers may accept
// on too), until SIGTERM or SIGINT; then
// stops accepting (taking in what already waits in the queue), closes idle
// connections, lets the requests in flight finish (closing each connection
// after its answer) and returns 0. Returns 1 when the socket cannot be used.
// metrics may be null.
int RunHttpWorker(int listenFd, CardService& service, ServiceMetrics* metrics,
                  const HttpWorkerOptions& options);

}  // namespace marrowby::serve
