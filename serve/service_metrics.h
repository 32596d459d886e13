#pragma once
// The service's counters, kept in one block of shared memory that every
// worker process writes into and any of them reads for /metrics, so the
// figures are the service's, whichever worker answers. Counters only grow;
// lock-free atomics work across processes that share the mapping.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace marrowby::serve {

enum class CardSize { Full, Scaled };

// What became of a connection a worker accepted: taken in; closed at once
// because its client address held its share (capped) or the worker was full
// (refused); closed while idle to make room for new ones (idle_closed).
enum class ConnectionFate { Accepted, Capped, Refused, IdleClosed };

class ServiceMetrics {
 public:
  // Upper bounds of the latency buckets, in microseconds.
  static constexpr std::array<std::uint64_t, 11> kLatencyBucketsMicros = {
      1000, 2500, 5000, 10000, 25000, 50000, 100000, 250000, 500000, 1000000, 2500000};

  // In memory shared with every process forked afterwards; null when the
  // mapping cannot be made.
  static std::unique_ptr<ServiceMetrics> CreateShared();
  ~ServiceMetrics();
  ServiceMetrics(const ServiceMetrics&) = delete;
  ServiceMetrics& operator=(const ServiceMetrics&) = delete;

  void CountRequest(int status, std::uint64_t micros);
  void CountCard(CardSize size);
  void CountWorkerRestart();
  void CountConnection(ConnectionFate fate);
  // A 503 because the worker's queue of cards was full.
  void CountShed();

  // Open connections, per worker: a worker claims a slot by its process id
  // (-1 when all are taken: it then goes uncounted) and adds to it; the
  // supervisor releases the slot when the worker ends, so the connections a
  // killed worker held leave the sum with it.
  static constexpr int kWorkerSlots = 256;
  int ClaimWorkerSlot(std::int64_t worker);
  void AddOpenConnections(int slot, std::int64_t delta);
  void ReleaseWorkerSlot(std::int64_t worker);

  // The Prometheus text exposition format, version 0.0.4.
  std::string PrometheusText() const;

 private:
  struct Counters;
  explicit ServiceMetrics(Counters* counters) : counters_(counters) {}
  Counters* counters_;
};

}  // namespace marrowby::serve
