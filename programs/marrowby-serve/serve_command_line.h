#pragma once
// Options of marrowby-serve, parsed apart from main() so they can be tested.
#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "serve/listen_address.h"
#include "serve/service_limits.h"

namespace marrowby {

struct ServeCommandLine {
  serve::ListenAddress listen{"127.0.0.1", 8080};
  int workers = 0;  // 0: one per core
  std::chrono::seconds idleTimeout{10};
  // The absolute URL players reach the service at, ending in '/'; empty:
  // http:// and the listen address.
  std::string publicUrl;
  bool healthCheck = false;  // ask the service at --listen for /healthz, and exit
  std::size_t maxConnections = serve::kMaxConnectionsPerWorker;  // per worker
  std::size_t maxPerAddress = serve::kMaxConnectionsPerAddress;   // per worker and address
  bool accessLog = true;
  bool help = false;
  bool version = false;
};

inline constexpr int kMaxWorkers = 256;
// --max-connections: a worker needs a few to be of use; past this the
// system's own limits rule.
inline constexpr int kMinConnections = 8;
inline constexpr int kMaxConnections = 1000000;

// args excludes the program name. A failure's reason is one sentence for
// stderr.
//
// MARROWBY_LISTEN and MARROWBY_PUBLIC_URL in the environment stand for
// --listen and --public-url where the command line does not give them (a
// container passes its settings so); EnvironmentArguments makes them
// arguments to put before the command line's.
platform::Result<ServeCommandLine> ParseServeCommandLine(std::span<const std::string_view> args);

std::string ServeUsage(std::string_view program);

// "--listen=..." and "--public-url=..." from the environment's settings;
// getenv is the caller's (main's), so the parser stays pure.
std::vector<std::string> EnvironmentArguments(const char* listen, const char* publicUrl);

}  // namespace marrowby
