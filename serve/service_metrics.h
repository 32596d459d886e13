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

  // The Prometheus text exposition format, version 0.0.4.
  std::string PrometheusText() const;

 private:
  struct Counters;
  explicit ServiceMetrics(Counters* counters) : counters_(counters) {}
  Counters* counters_;
};

}  // namespace marrowby::serve
