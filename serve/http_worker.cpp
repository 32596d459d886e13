#include "serve/http_worker.h"

#include <cerrno>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <array>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/base/tcp_socket.h"
#include "platform/base/worker_supervisor.h"
#include "serve/request_head.h"

namespace marrowby::serve {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// On SIGTERM a kept-alive connection with nothing on it gets this long for a
// request already on its way, then it is closed.
constexpr std::chrono::milliseconds kDrainGrace{1000};
// Room for the request head and what a client pipelines behind it.
constexpr std::size_t kReadBufferBytes = 64 * 1024;
// One read from a connection at most: the bound check runs between reads.
constexpr std::size_t kReadBytes = 8 * 1024;
// Connections taken from the queue at one wake-up at most.
constexpr int kAcceptBatch = 64;
// When accept fails for want of descriptors or memory, the next try waits this.
constexpr std::chrono::milliseconds kAcceptPause{100};

// The answer as a Beast body: its text, or the card's spans handed to the
// socket as they lie (one gathered write, no copy).
struct AnswerBody {
  using value_type = ServiceAnswer;

  static std::uint64_t size(const value_type& answer) {
    return answer.omitBody ? 0 : answer.bodySize();
  }

  class writer {
   public:
    using const_buffers_type = std::vector<net::const_buffer>;

    template <bool isRequest, class Fields>
    writer(const http::header<isRequest, Fields>&, const value_type& answer) : answer_(answer) {}

    void init(beast::error_code& ec) { ec = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& ec) {
      ec = {};
      if (done_ || answer_.omitBody) return boost::none;
      done_ = true;
      const_buffers_type buffers;
      if (answer_.card.empty()) {
        if (!answer_.bytes.empty()) buffers.emplace_back(answer_.bytes.data(), answer_.bytes.size());
      } else {
        buffers.reserve(answer_.card.pieces().size());
        for (const platform::FilePiece& piece : answer_.card.pieces()) {
          buffers.emplace_back(piece.data, piece.size);
        }
      }
      if (buffers.empty()) return boost::none;
      return std::make_pair(std::move(buffers), false);
    }

   private:
    const value_type& answer_;
    bool done_ = false;
  };
};

// The Date field, made once a second.
class HttpDate {
 public:
  const std::string& Now() {
    const std::time_t now = std::time(nullptr);
    if (now != second_) {
      second_ = now;
      std::tm utc{};
      gmtime_r(&now, &utc);
      char text[64];
      const std::size_t n = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
      text_.assign(text, n);
    }
    return text_;
  }

 private:
  std::time_t second_ = -1;
  std::string text_;
};

// The key a client's connections are counted under: an IPv4 address (an
// IPv4-mapped IPv6 one counts as IPv4), or an IPv6 address's /64, which one
// client usually holds whole.
using AddressKey = std::array<unsigned char, 16>;

AddressKey KeyOf(const net::ip::address& address) {
  if (address.is_v4()) return net::ip::make_address_v6(net::ip::v4_mapped, address.to_v4()).to_bytes();
  AddressKey key = address.to_v6().to_bytes();
  if (address.to_v6().is_v4_mapped()) return key;
  std::fill(key.begin() + 8, key.end(), 0);
  return key;
}

class Session;

class Worker {
 public:
  Worker(net::io_context& io, CardService& service, ServiceMetrics* metrics,
         const HttpWorkerOptions& options)
      : io_(io),
        acceptor_(io),
        signals_(io, SIGTERM, SIGINT),
        drainTimer_(io),
        acceptPause_(io),
        service_(service),
        metrics_(metrics),
        options_(options) {}
  bool Open(int listenFd);
  void Run();
  // After Run: ends every session still open (the drain's time ran out) and
  // lets their handlers run out, so none outlives the worker.
  void Finish();

  void Add(Session* session);
  void Remove(Session* session);

  CardService& service() { return service_; }
  ServiceMetrics* metrics() { return metrics_; }
  const HttpWorkerOptions& options() const { return options_; }
  bool draining() const { return draining_; }
  net::io_context& io() { return io_; }
  const std::string& Date() { return date_.Now(); }

  // A card's GET waits here for its turn; false when the queue is full.
  bool QueueCard(std::shared_ptr<Session> session);
  // A session closed to make room: not counted as open any more.
  void Evicted() { ++closing_; }

 private:
  void Accept();
  void Accepted(tcp::socket socket);
  void StartSession(tcp::socket socket);
  void MakeRoom();
  void MakeNextCard();
  void Drain();

  net::io_context& io_;
  tcp::acceptor acceptor_;
  net::signal_set signals_;
  net::steady_timer drainTimer_;
  net::steady_timer acceptPause_;
  CardService& service_;
  ServiceMetrics* metrics_;
  HttpWorkerOptions options_;
  int slot_ = -1;  // this worker's gauge of open connections
  std::unordered_set<Session*> sessions_;
  std::size_t closing_ = 0;  // sessions closed to make room, not yet gone
  std::map<AddressKey, std::size_t> perAddress_;
  std::deque<std::shared_ptr<Session>> cardQueue_;
  bool makerPosted_ = false;
  bool draining_ = false;
  HttpDate date_;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Worker& worker, tcp::socket socket, const tcp::endpoint& peer)
      : worker_(worker),
        stream_(std::move(socket)),
        buffer_(kReadBufferBytes),
        grace_(worker.io()),
        key_(KeyOf(peer.address())),
        client_(peer.address().is_v6() && peer.address().to_v6().is_v4_mapped()
                    ? net::ip::make_address_v4(net::ip::v4_mapped, peer.address().to_v6()).to_string()
                    : peer.address().to_string()) {
    worker_.Add(this);
  }
  ~Session() { worker_.Remove(this); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Start() { ReadHead(); }

  const AddressKey& key() const { return key_; }
  bool evicted() const { return evicted_; }
  Clock::time_point idleSince() const { return idleSince_; }

  // Waiting for a request with nothing of one received.
  bool Idle() {
    beast::error_code ec;
    return reading_ && !evicted_ && buffer_.size() == 0 && stream_.socket().available(ec) == 0 &&
           !ec;
  }

  // SIGTERM: an idle connection gets a moment for a request on its way.
  void Drain() {
    if (!Idle()) return;
    grace_.expires_after(kDrainGrace);
    grace_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec && self->Idle()) self->Close();
    });
  }

  // The worker nears its limit and this one is idle: it makes room.
  void Evict() {
    evicted_ = true;
    worker_.Evicted();
    Close();
  }

  void Close() {
    beast::error_code ignored;
    grace_.cancel();
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  // Its turn in the worker's queue of cards.
  void MakeQueuedCard() {
    worker_.service().MakeCard(pending_);
    Send(std::move(pending_), keepAlive_, version_);
  }

 private:
  void ReadHead() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kMaxRequestHeadBytes));
    parser_->body_limit(0);
    method_.clear();
    target_.clear();
    reading_ = true;
    idleSince_ = Clock::now();
    stream_.expires_after(worker_.options().idleTimeout);
    Parse();
  }

  // The head's bounds are judged on every byte received (ScanRequestHead);
  // Beast's parser is handed the head only once it is whole, so it never
  // sees more than the bound allows.
  void Parse() {
    const std::string_view received(static_cast<const char*>(buffer_.data().data()),
                                    buffer_.size());
    const HeadScan scan = ScanRequestHead(received);
    switch (scan.state) {
      case HeadState::LineTooLong:
        return Refuse(RefusedHead::LineTooLong, 11);
      case HeadState::HeadTooLong:
        return Refuse(RefusedHead::HeadTooLong, 11);
      case HeadState::Whole: {
        beast::error_code ec;
        const std::size_t used = parser_->put(net::buffer(received.data(), scan.bytes), ec);
        buffer_.consume(used);
        if (!ec && parser_->is_header_done()) return OnRequest();
        return Refuse(ec == http::error::body_limit ? RefusedHead::HasBody : RefusedHead::Malformed,
                      11);
      }
      case HeadState::Incomplete:
        break;
    }
    stream_.async_read_some(buffer_.prepare(kReadBytes),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->Ended();
                              self->buffer_.commit(n);
                              self->Parse();
                            });
  }

  // Closed, reset, timed out or cancelled while a head was awaited: nothing
  // to answer.
  void Ended() {
    reading_ = false;
    grace_.cancel();
  }

  void Refuse(RefusedHead why, unsigned version) {
    reading_ = false;
    grace_.cancel();
    headRead_ = Clock::now();
    Send(RefusedHeadAnswer(why), false, version);
  }

  void OnRequest() {
    reading_ = false;
    grace_.cancel();
    headRead_ = Clock::now();
    const http::request<http::empty_body>& request = parser_->get();
    const unsigned version = request.version();
    method_.assign(request.method_string().data(), request.method_string().size());
    target_.assign(request.target().data(), request.target().size());
    // RFC 9112: a request with any Transfer-Encoding cannot be read
    // safely here (section 6.1); Host exactly once on 1.1 and at most once
    // on 1.0 (section 3.2).
    if (request.count(http::field::transfer_encoding) > 0) {
      return Send(RefusedHeadAnswer(RefusedHead::TransferEncoding), false, version);
    }
    if (parser_->content_length().value_or(0) > 0) {
      return Send(RefusedHeadAnswer(RefusedHead::HasBody), false, version);
    }
    const std::size_t hosts = request.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && version >= 11)) {
      return Send(RefusedHeadAnswer(RefusedHead::HostNotOnce), false, version);
    }
    if (const auto host = request.find(http::field::host);
        host != request.end() &&
        !IsValidHostField(std::string_view(host->value().data(), host->value().size()))) {
      return Send(RefusedHeadAnswer(RefusedHead::BadHost), false, version);
    }
    const std::optional<std::string> target = OriginFormTarget(target_);
    const bool keepAlive = request.keep_alive() && !worker_.draining() &&
                           ++answered_ < kMaxRequestsPerConnection;
    if (!target) {
      Send(worker_.service().Prepare({method_, target_, {}}), keepAlive, version);
      return;
    }
    const auto ifNoneMatch = request.find(http::field::if_none_match);
    ServiceRequest asked;
    asked.method = method_;
    asked.target = *target;
    if (ifNoneMatch != request.end()) {
      asked.ifNoneMatch = std::string_view(ifNoneMatch->value().data(), ifNoneMatch->value().size());
    }
    ServiceAnswer answer = worker_.service().Prepare(asked);
    if (!answer.cardToMake) return Send(std::move(answer), keepAlive, version);
    pending_ = std::move(answer);
    keepAlive_ = keepAlive;
    version_ = version;
    if (!worker_.QueueCard(shared_from_this())) {
      pending_ = {};
      if (ServiceMetrics* metrics = worker_.metrics()) metrics->CountShed();
      Send(BusyAnswer(), keepAlive, version);
    }
  }

  void Send(ServiceAnswer answer, bool keepAlive, unsigned version) {
    response_ = {};
    response_.version(version == 10 ? 10 : 11);
    response_.result(static_cast<unsigned>(answer.status));
    response_.set(http::field::date, worker_.Date());
    // Framed by the service (FrameAnswer): its headers are all but Date and
    // the connection's.
    for (const auto& [name, value] : answer.headers) {
      response_.set(beast::string_view(name.data(), name.size()), value);
    }
    response_.body() = std::move(answer);
    response_.keep_alive(keepAlive);
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, response_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                        self->OnSent(ec, bytes);
                      });
  }

  void OnSent(beast::error_code ec, std::size_t bytes) {
    const Clock::duration took = Clock::now() - headRead_;
    const int status = static_cast<int>(response_.result_int());
    if (ServiceMetrics* metrics = worker_.metrics()) {
      metrics->CountRequest(
          status,
          static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    }
    if (const auto& answered = worker_.options().answered) {
      AccessRecord record;
      record.time = std::chrono::system_clock::now();
      record.client = client_;
      record.method = method_;
      record.target = target_;
      record.status = status;
      record.bytes = bytes;
      record.duration = std::chrono::duration_cast<std::chrono::microseconds>(took);
      answered(record);
    }
    const bool keepAlive = response_.keep_alive();
    response_.body() = {};  // the card's memory goes back before the next read
    if (ec) return;
    if (!keepAlive) {
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    ReadHead();
    if (worker_.draining()) Drain();
  }

  Worker& worker_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<AnswerBody> response_;
  net::steady_timer grace_;
  const AddressKey key_;
  const std::string client_;
  bool reading_ = false;
  bool evicted_ = false;
  Clock::time_point idleSince_;
  unsigned answered_ = 0;
  Clock::time_point headRead_;
  std::string method_;
  std::string target_;  // as sent
  // A card's answer waiting in the worker's queue, and how to send it.
  ServiceAnswer pending_;
  bool keepAlive_ = false;
  unsigned version_ = 11;
};

bool Worker::Open(int listenFd) {
  const std::optional<platform::AddressFamily> family = platform::BoundFamily(listenFd);
  if (!family) return false;
  beast::error_code ec;
  acceptor_.assign(*family == platform::AddressFamily::IPv6 ? tcp::v6() : tcp::v4(), listenFd, ec);
  if (ec) return false;
  // Accepts beyond the first of a wake-up are tried without waiting.
  acceptor_.non_blocking(true, ec);
  if (metrics_ != nullptr) slot_ = metrics_->ClaimWorkerSlot(platform::CurrentWorkerId());
  return !ec;
}

void Worker::Run() {
  signals_.async_wait([this](beast::error_code ec, int) {
    if (!ec) Drain();
  });
  Accept();
  io_.run();
}

void Worker::Finish() {
  beast::error_code ignored;
  signals_.cancel(ignored);
  drainTimer_.cancel();
  acceptPause_.cancel();
  acceptor_.close(ignored);
  cardQueue_.clear();
  std::vector<std::weak_ptr<Session>> sessions;
  for (Session* session : sessions_) sessions.push_back(session->weak_from_this());
  for (const auto& weak : sessions) {
    if (const auto session = weak.lock()) session->Close();
  }
  io_.restart();
  io_.run();
}

void Worker::Accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    // Accepted before a drain began but handed over after: still served.
    if (!ec) Accepted(std::move(socket));
    if (draining_ || !acceptor_.is_open()) return;
    // By errno: accept's failures are the system's own codes.
    const int code = ec.value();
    if (ec && (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM)) {
      // Out of descriptors or memory: trying again at once would spin.
      acceptPause_.expires_after(kAcceptPause);
      acceptPause_.async_wait([this](beast::error_code waitEc) {
        if (!waitEc && !draining_) Accept();
      });
      return;
    }
    Accept();
  });
}

// What else waits in the queue is taken now, a few at a time, so a flood of
// connections is met at the rate it comes (the others' turns between).
void Worker::Accepted(tcp::socket socket) {
  StartSession(std::move(socket));
  for (int more = 0; more < kAcceptBatch && acceptor_.is_open(); ++more) {
    beast::error_code ec;
    tcp::socket next(io_);
    acceptor_.accept(next, ec);
    if (ec) break;
    StartSession(std::move(next));
  }
}

void Worker::StartSession(tcp::socket socket) {
  beast::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return;  // already gone
  // Closed with a reset: nothing of it lingers here.
  const auto refuse = [&](ConnectionFate fate) {
    if (metrics_ != nullptr) metrics_->CountConnection(fate);
    beast::error_code ignored;
    socket.set_option(net::socket_base::linger(true, 0), ignored);
    socket.close(ignored);
  };
  if (const auto held = perAddress_.find(KeyOf(peer.address()));
      held != perAddress_.end() && held->second >= options_.maxPerAddress) {
    return refuse(ConnectionFate::Capped);
  }
  MakeRoom();
  if (sessions_.size() - closing_ >= options_.maxConnections) return refuse(ConnectionFate::Refused);
  if (metrics_ != nullptr) metrics_->CountConnection(ConnectionFate::Accepted);
  socket.set_option(tcp::no_delay(true), ec);
  const auto session = std::make_shared<Session>(*this, std::move(socket), peer);
  session->Start();
  if (draining_) session->Drain();
}

// Near the limit, the connections idle longest are closed: a worker held
// full by idle clients still takes new ones. A few more than needed go at
// once, so the scan is not made for every connection.
void Worker::MakeRoom() {
  const std::size_t mark = options_.maxConnections * kIdleCloseEighths / 8;
  const std::size_t open = sessions_.size() - closing_;
  if (open < mark) return;
  std::vector<Session*> idle;
  for (Session* session : sessions_) {
    if (session->Idle()) idle.push_back(session);
  }
  const std::size_t wanted = std::min(idle.size(), open + 1 - mark + options_.maxConnections / 16);
  std::partial_sort(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(wanted), idle.end(),
                    [](const Session* a, const Session* b) { return a->idleSince() < b->idleSince(); });
  for (std::size_t i = 0; i < wanted; ++i) {
    idle[i]->Evict();
    if (metrics_ != nullptr) metrics_->CountConnection(ConnectionFate::IdleClosed);
  }
}

void Worker::Add(Session* session) {
  sessions_.insert(session);
  ++perAddress_[session->key()];
  if (metrics_ != nullptr) metrics_->AddOpenConnections(slot_, 1);
}

void Worker::Remove(Session* session) {
  sessions_.erase(session);
  if (session->evicted()) --closing_;
  if (const auto held = perAddress_.find(session->key()); held != perAddress_.end()) {
    if (--held->second == 0) perAddress_.erase(held);
  }
  if (metrics_ != nullptr) metrics_->AddOpenConnections(slot_, -1);
  if (draining_ && sessions_.empty()) drainTimer_.cancel();
}

bool Worker::QueueCard(std::shared_ptr<Session> session) {
  if (cardQueue_.size() >= kMaxQueuedCards) return false;
  cardQueue_.push_back(std::move(session));
  if (!makerPosted_) {
    makerPosted_ = true;
    net::post(io_, [this] { MakeNextCard(); });
  }
  return true;
}

// One card per turn: reads, accepts and cheap answers run between cards.
void Worker::MakeNextCard() {
  makerPosted_ = false;
  if (cardQueue_.empty()) return;
  const std::shared_ptr<Session> session = std::move(cardQueue_.front());
  cardQueue_.pop_front();
  session->MakeQueuedCard();
  if (!cardQueue_.empty()) {
    makerPosted_ = true;
    net::post(io_, [this] { MakeNextCard(); });
  }
}

void Worker::Drain() {
  draining_ = true;
  // What already waits in the queue was sent in good faith: take it in
  // (what another worker does not take first).
  beast::error_code ec;
  acceptor_.non_blocking(true, ec);
  for (;;) {
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    if (ec) break;
    StartSession(std::move(socket));
  }
  acceptor_.close(ec);
  acceptPause_.cancel();
  // Copied: a session may end while we go through them.
  std::vector<std::weak_ptr<Session>> sessions;
  for (Session* session : sessions_) sessions.push_back(session->weak_from_this());
  for (const auto& weak : sessions) {
    if (const auto session = weak.lock()) session->Drain();
  }
  if (sessions_.empty()) return;
  drainTimer_.expires_after(kDrainTimeout);
  drainTimer_.async_wait([this](beast::error_code timerEc) {
    if (!timerEc) io_.stop();
  });
}

}  // namespace

int RunHttpWorker(int listenFd, CardService& service, ServiceMetrics* metrics,
                  const HttpWorkerOptions& options) {
  net::io_context io(1);
  Worker worker(io, service, metrics, options);
  if (!worker.Open(listenFd)) return 1;
  worker.Run();
  worker.Finish();
  return 0;
}

}  // namespace marrowby::serve
