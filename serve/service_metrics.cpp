/*
 * Keeps the service's request, card, connection and shed counters in one block of shared pages and
 * renders them as Prometheus text. CreateShared maps the block, so every process forked afterwards
 * adds to the same atomics; relaxed ordering is enough because only the totals are read. Open
 * connections per worker live in slots that a worker claims by process id with a compare-exchange
 * and that the supervisor frees with ReleaseWorkerSlot, so a dead worker's count leaves the gauge.
 * PrometheusText reads without a lock, so figures written concurrently may be a moment apart.
 */
#include "serve/service_metrics.h"

#include <new>

#include "platform/base/shared_pages.h"

namespace marrowby::serve {

// An atomic that fell back to a lock would keep that lock inside each process rather than in the
// shared block, so counting across processes relies on this.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "counters shared between processes must not need a lock");

struct ServiceMetrics::Counters {
  // Indexed directly by status code: entries below 100 stay unused, and CountRequest folds any
  // code outside 100..599 into 500.
  std::atomic<std::uint64_t> byStatus[600];
  // One bucket per bound plus a last one for latencies above 2.5 seconds, printed as +Inf.
  std::atomic<std::uint64_t> latencyBuckets[kLatencyBucketsMicros.size() + 1];
  std::atomic<std::uint64_t> latencySumMicros;
  // Index 0 counts full-size cards and index 1 scaled ones; CountCard and PrometheusText use the
  // same order.
  std::atomic<std::uint64_t> cards[2];
  std::atomic<std::uint64_t> workerRestarts;
  std::atomic<std::uint64_t> connections[4];  // by ConnectionFate
  std::atomic<std::uint64_t> shed;
  struct WorkerSlot {
    std::atomic<std::int64_t> worker;  // 0: free
    std::atomic<std::int64_t> open;
  } slots[kWorkerSlots];
};

std::unique_ptr<ServiceMetrics> ServiceMetrics::CreateShared() {
  void* block = platform::MakeSharedPages(sizeof(Counters));
  if (block == nullptr) return nullptr;
  // Fresh anonymous pages are zero: every counter starts at 0.
  return std::unique_ptr<ServiceMetrics>(new (std::nothrow)
                                             ServiceMetrics(new (block) Counters));
}

ServiceMetrics::~ServiceMetrics() { platform::ReleaseSharedPages(counters_, sizeof(Counters)); }

void ServiceMetrics::CountRequest(int status, std::uint64_t micros) {
  if (status < 100 || status >= 600) status = 500;
  counters_->byStatus[status].fetch_add(1, std::memory_order_relaxed);
  // Finds the first bucket whose bound is at least micros. For example, 3000 passes 1000 and 2500
  // and lands in bucket 2 (5000), while anything over 2500000 reaches index 11, the overflow
  // bucket.
  std::size_t bucket = 0;
  while (bucket < kLatencyBucketsMicros.size() && micros > kLatencyBucketsMicros[bucket]) ++bucket;
  counters_->latencyBuckets[bucket].fetch_add(1, std::memory_order_relaxed);
  counters_->latencySumMicros.fetch_add(micros, std::memory_order_relaxed);
}

void ServiceMetrics::CountCard(CardSize size) {
  counters_->cards[size == CardSize::Full ? 0 : 1].fetch_add(1, std::memory_order_relaxed);
}

void ServiceMetrics::CountWorkerRestart() {
  counters_->workerRestarts.fetch_add(1, std::memory_order_relaxed);
}

void ServiceMetrics::CountConnection(ConnectionFate fate) {
  counters_->connections[static_cast<int>(fate)].fetch_add(1, std::memory_order_relaxed);
}

void ServiceMetrics::CountShed() { counters_->shed.fetch_add(1, std::memory_order_relaxed); }

int ServiceMetrics::ClaimWorkerSlot(std::int64_t worker) {
  for (int slot = 0; slot < kWorkerSlots; ++slot) {
    std::int64_t free = 0;
    // A slot is taken only when its worker is 0, atomically, so two workers claiming at once never
    // share one. The new owner's open count then starts from 0.
    if (counters_->slots[slot].worker.compare_exchange_strong(free, worker)) {
      counters_->slots[slot].open.store(0, std::memory_order_relaxed);
      return slot;
    }
  }
  return -1;
}

void ServiceMetrics::AddOpenConnections(int slot, std::int64_t delta) {
  // A worker that got -1 from ClaimWorkerSlot passes it here and is simply not counted.
  if (slot < 0 || slot >= kWorkerSlots) return;
  counters_->slots[slot].open.fetch_add(delta, std::memory_order_relaxed);
}

void ServiceMetrics::ReleaseWorkerSlot(std::int64_t worker) {
  for (auto& slot : counters_->slots) {
    // Every slot holding that id is cleared, with open zeroed before the slot is marked free.
    if (slot.worker.load() == worker) {
      slot.open.store(0, std::memory_order_relaxed);
      slot.worker.store(0);
    }
  }
}

namespace {

// Writes microseconds as decimal seconds with six places. Adding 1000000 and dropping the leading
// 1 pads the fraction, so 2500 becomes "0.002500" and 1500000 becomes "1.500000".
std::string Seconds(std::uint64_t micros) {
  std::string text = std::to_string(micros / 1000000) + ".";
  const std::string fraction = std::to_string(1000000 + micros % 1000000);
  return text + fraction.substr(1);
}

}  // namespace

std::string ServiceMetrics::PrometheusText() const {
  const Counters& c = *counters_;
  auto load = [](const std::atomic<std::uint64_t>& counter) {
    return std::to_string(counter.load(std::memory_order_relaxed));
  };
  std::string text =
      "# HELP marrowby_serve_requests_total Requests answered, by status code.\n"
      "# TYPE marrowby_serve_requests_total counter\n";
  for (int status = 100; status < 600; ++status) {
    // Codes never answered are left out rather than printed as 0.
    if (c.byStatus[status].load(std::memory_order_relaxed) == 0) continue;
    text += "marrowby_serve_requests_total{code=\"" + std::to_string(status) + "\"} " +
            load(c.byStatus[status]) + "\n";
  }
  text +=
      "# HELP marrowby_serve_request_duration_seconds From a request's head read to its answer "
      "handed to the kernel.\n"
      "# TYPE marrowby_serve_request_duration_seconds histogram\n";
  // The buckets are cumulative, as Prometheus histograms require: each line counts every request
  // at or below its bound. The +Inf line's total doubles as _count.
  std::uint64_t cumulative = 0;
  for (std::size_t b = 0; b <= kLatencyBucketsMicros.size(); ++b) {
    cumulative += c.latencyBuckets[b].load(std::memory_order_relaxed);
    const std::string le =
        b < kLatencyBucketsMicros.size() ? Seconds(kLatencyBucketsMicros[b]) : "+Inf";
    text += "marrowby_serve_request_duration_seconds_bucket{le=\"" + le + "\"} " +
            std::to_string(cumulative) + "\n";
  }
  text += "marrowby_serve_request_duration_seconds_sum " +
          Seconds(c.latencySumMicros.load(std::memory_order_relaxed)) + "\n";
  text += "marrowby_serve_request_duration_seconds_count " + std::to_string(cumulative) + "\n";
  text +=
      "# HELP marrowby_serve_cards_total Cards made, full size or scaled.\n"
      "# TYPE marrowby_serve_cards_total counter\n"
      "marrowby_serve_cards_total{size=\"full\"} " + load(c.cards[0]) + "\n" +
      "marrowby_serve_cards_total{size=\"scaled\"} " + load(c.cards[1]) + "\n" +
      "# HELP marrowby_serve_worker_restarts_total Worker processes started again after dying.\n"
      "# TYPE marrowby_serve_worker_restarts_total counter\n"
      "marrowby_serve_worker_restarts_total " + load(c.workerRestarts) + "\n";
  // Only claimed slots add to the gauge, so a worker without a slot adds nothing.
  std::int64_t open = 0;
  for (const auto& slot : c.slots) {
    if (slot.worker.load() != 0) open += slot.open.load(std::memory_order_relaxed);
  }
  text +=
      "# HELP marrowby_serve_connections_open Connections open now, over all workers.\n"
      "# TYPE marrowby_serve_connections_open gauge\n"
      "marrowby_serve_connections_open " + std::to_string(open) + "\n" +
      "# HELP marrowby_serve_connections_total Connections accepted, by what became of them: "
      "taken in, closed at once as their address held its share (capped) or the worker was "
      "full (refused), or closed while idle to make room (idle_closed).\n"
      "# TYPE marrowby_serve_connections_total counter\n";
  // This order must match ConnectionFate, whose underlying values index connections.
  static constexpr const char* kFates[] = {"accepted", "capped", "refused", "idle_closed"};
  for (int fate = 0; fate < 4; ++fate) {
    text += std::string("marrowby_serve_connections_total{fate=\"") + kFates[fate] + "\"} " +
            load(c.connections[fate]) + "\n";
  }
  text +=
      "# HELP marrowby_serve_shed_total Requests for a card answered 503 at once, the worker's "
      "queue of cards being full.\n"
      "# TYPE marrowby_serve_shed_total counter\n"
      "marrowby_serve_shed_total " + load(c.shed) + "\n";
  return text;
}

}  // namespace marrowby::serve
