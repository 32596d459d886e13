#pragma once
// marrowby-serve --health-check: asks a running service's /healthz, for a
// container's HEALTHCHECK, where no shell or HTTP client is at hand.
#include <chrono>

#include "serve/listen_address.h"

namespace marrowby::serve {

// True when GET /healthz at the address answers 200 within the time. An
// address of every interface (0.0.0.0, ::) is asked on loopback.
bool ProbeHealth(const ListenAddress& address, std::chrono::milliseconds within);

}  // namespace marrowby::serve
