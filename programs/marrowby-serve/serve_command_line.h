#pragma once
// Options of marrowby-serve, parsed apart from main() so they can be tested.
#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "serve/listen_address.h"

namespace marrowby {

struct ServeCommandLine {
  serve::ListenAddress listen{"127.0.0.1", 8080};
  int workers = 0;  // 0: one per core
  std::chrono::seconds idleTimeout{10};
  // The absolute URL players reach the service at, ending in '/'; empty:
  // http:// and the listen address.
  std::string publicUrl;
  bool help = false;
  bool version = false;
};

inline constexpr int kMaxWorkers = 256;

// args excludes the program name. A failure's reason is one sentence for
// stderr.
platform::Result<ServeCommandLine> ParseServeCommandLine(std::span<const std::string_view> args);

std::string ServeUsage(std::string_view program);

}  // namespace marrowby
