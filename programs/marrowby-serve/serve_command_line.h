#pragma once
// Options of marrowby-serve, parsed apart from main() so they can be tested.
#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "serve/listen_address.h"
#include "serve/service_limits.h"

namespace marrowby {

struct ServeCommandLine {
  serve::ListenAddress listen{"127.0.0.1", 8080};
  int workers = 0;  // 0: one per core
  std::chrono::seconds idleTimeout{10};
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
platform::Result<ServeCommandLine> ParseServeCommandLine(std::span<const std::string_view> args);

std::string ServeUsage(std::string_view program);

}  // namespace marrowby
