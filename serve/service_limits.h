#pragma once
// The service's bounds, in one place: docs/serve.md states them, the tests
// push against them.
#include <chrono>
#include <cstddef>

namespace marrowby::serve {

// The request line (method, target, version): a longer one gets 414.
inline constexpr std::size_t kMaxRequestLineBytes = 8 * 1024;
// The whole request head, request line included: a longer one gets 431.
inline constexpr std::size_t kMaxRequestHeadBytes = 16 * 1024;
// Names 2 to 4 and the kill text, in UTF-16 units as the card counts them
// (the first name has the card's own rule of 13). The card's rows are a few
// hundred pixels wide; more is never drawn.
inline constexpr std::size_t kMaxTextUnits = 64;
// The listening socket's queue of connections not yet accepted, shared by
// the workers (the kernel may hold it lower: net.core.somaxconn).
inline constexpr int kListenBacklog = 4096;
// Open connections per worker process (--max-connections): near it, the
// longest idle are closed to make room; past it, new ones are closed at once.
inline constexpr std::size_t kMaxConnectionsPerWorker = 1024;
// Idle connections are closed from this share of the limit on (7/8), so a
// worker full of idle clients still takes a new one.
inline constexpr std::size_t kIdleCloseEighths = 7;
// Open connections one client address (an IPv6 client: its /64) may hold on
// one worker (--max-per-address); the ones beyond are closed at once. Well
// under a worker's share, so no one client can fill it.
inline constexpr std::size_t kMaxConnectionsPerAddress = 64;
// Cards a worker keeps waiting to be made, besides the one it makes; a card
// asked for beyond them is answered 503 at once, so an answer waits at most
// for as many cards. By count, not by age: a slow machine serves a modest
// load more slowly rather than refusing it.
inline constexpr std::size_t kMaxQueuedCards = 8;
// Retry-After on a 503.
inline constexpr int kRetryAfterSeconds = 1;
// A request head must arrive whole within this, from its first byte or from
// the end of the previous answer on a kept-alive connection: a client that
// trickles a byte a second, or sits idle, is closed then.
inline constexpr std::chrono::seconds kDefaultIdleTimeout{10};
// An answer must be taken by the client within this.
inline constexpr std::chrono::seconds kWriteTimeout{30};
// Requests answered on one connection before it is closed.
inline constexpr unsigned kMaxRequestsPerConnection = 10000;
// SIGTERM: what is in flight may take this long before the worker exits anyway.
inline constexpr std::chrono::seconds kDrainTimeout{20};
// Widths a scaled copy may have.
inline constexpr int kMinScaledWidth = 64;
inline constexpr int kMaxScaledWidth = 1920;

}  // namespace marrowby::serve
