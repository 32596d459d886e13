#include "serve/http_worker.h"

#include <cerrno>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/base/tcp_socket.h"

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

  void Add(Session* session) { sessions_.insert(session); }
  void Remove(Session* session);

  CardService& service() { return service_; }
  ServiceMetrics* metrics() { return metrics_; }
  const HttpWorkerOptions& options() const { return options_; }
  bool draining() const { return draining_; }
  net::io_context& io() { return io_; }
  const std::string& Date() { return date_.Now(); }

 private:
  void Accept();
  void StartSession(tcp::socket socket);
  void Drain();

  net::io_context& io_;
  tcp::acceptor acceptor_;
  net::signal_set signals_;
  net::steady_timer drainTimer_;
  net::steady_timer acceptPause_;
  CardService& service_;
  ServiceMetrics* metrics_;
  HttpWorkerOptions options_;
  std::unordered_set<Session*> sessions_;
  bool draining_ = false;
  HttpDate date_;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Worker& worker, tcp::socket socket)
      : worker_(worker), stream_(std::move(socket)), buffer_(kReadBufferBytes), grace_(worker.io()) {
    worker_.Add(this);
  }
  ~Session() { worker_.Remove(this); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Start() { ReadHead(); }

  // Waiting for a request with nothing of one received.
  bool Idle() {
    beast::error_code ec;
    return reading_ && buffer_.size() == 0 && !parser_->got_some() &&
           stream_.socket().available(ec) == 0 && !ec;
  }

  // SIGTERM: an idle connection gets a moment for a request on its way.
  void Drain() {
    if (!Idle()) return;
    grace_.expires_after(kDrainGrace);
    grace_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec && self->Idle()) self->Close();
    });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  // The head goes through Beast's parser as it arrives, counted here:
  // Beast's own header limit bounds each pass of its parser, not the sum.
  void ReadHead() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kMaxRequestHeadBytes));
    parser_->body_limit(0);
    headBytes_ = 0;
    reading_ = true;
    stream_.expires_after(worker_.options().idleTimeout);
    Parse();
  }

  void Parse() {
    while (buffer_.size() != 0) {
      beast::error_code ec;
      const std::size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      headBytes_ += used;
      if (ec && ec != http::error::need_more) return OnHead(ec);
      if (parser_->is_header_done()) return OnHead({});
      if (ec || used == 0) break;
    }
    const std::size_t seen = headBytes_ + buffer_.size();
    const bool lineDone = !parser_->get().target().empty();
    if (seen > (lineDone ? kMaxRequestHeadBytes : kMaxRequestLineBytes)) {
      return OnHead(http::error::header_limit);
    }
    stream_.async_read_some(buffer_.prepare(kReadBytes),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) {
                                self->OnHead(ec == net::error::eof ? http::error::end_of_stream : ec);
                                return;
                              }
                              self->buffer_.commit(n);
                              self->Parse();
                            });
  }

  // Which bound a head broke: a request line that has not ended within its
  // own bound, or ended beyond it, is 414; else the fields are 431.
  int OverlongStatus() const {
    const auto& request = parser_->get();
    const std::size_t line = request.method_string().size() + request.target().size() + 10;
    return request.target().empty() || line > kMaxRequestLineBytes ? 414 : 431;
  }

  void OnHead(beast::error_code ec) {
    reading_ = false;
    grace_.cancel();
    if (ec) {
      // Closed, reset, timed out or cancelled: nothing to answer.
      if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
          ec == net::error::operation_aborted || ec == net::error::connection_reset ||
          ec == net::error::eof || (buffer_.size() == 0 && headBytes_ == 0)) {
        return;
      }
      headRead_ = Clock::now();
      if (ec == http::error::body_limit) {
        Send(RefusedHeadAnswer(RefusedHead::HasBody), false, 11);
      } else if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        Send(RefusedHeadAnswer(OverlongStatus() == 414 ? RefusedHead::LineTooLong
                                                       : RefusedHead::HeadTooLong),
             false, 11);
      } else {
        Send(RefusedHeadAnswer(RefusedHead::Malformed), false, 11);
      }
      return;
    }
    headRead_ = Clock::now();
    const http::request<http::empty_body>& request = parser_->get();
    const unsigned version = request.version();
    const std::size_t lineBytes = request.method_string().size() + request.target().size() + 10;
    if (lineBytes > kMaxRequestLineBytes) {
      Send(RefusedHeadAnswer(RefusedHead::LineTooLong), false, version);
      return;
    }
    if (parser_->chunked() || parser_->content_length().value_or(0) > 0) {
      Send(RefusedHeadAnswer(RefusedHead::HasBody), false, version);
      return;
    }
    const auto ifNoneMatch = request.find(http::field::if_none_match);
    ServiceRequest asked;
    asked.method = std::string_view(request.method_string().data(), request.method_string().size());
    asked.target = std::string_view(request.target().data(), request.target().size());
    if (ifNoneMatch != request.end()) {
      asked.ifNoneMatch = std::string_view(ifNoneMatch->value().data(), ifNoneMatch->value().size());
    }
    ServiceAnswer answer = worker_.service().Answer(asked);
    const bool keepAlive = request.keep_alive() && !worker_.draining() &&
                           ++answered_ < kMaxRequestsPerConnection;
    Send(std::move(answer), keepAlive, version);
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
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->OnSent(ec);
                      });
  }

  void OnSent(beast::error_code ec) {
    if (ServiceMetrics* metrics = worker_.metrics()) {
      const auto micros =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - headRead_).count();
      metrics->CountRequest(static_cast<int>(response_.result_int()),
                            static_cast<std::uint64_t>(micros));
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
  bool reading_ = false;
  std::size_t headBytes_ = 0;  // taken by the parser for this request
  unsigned answered_ = 0;
  Clock::time_point headRead_;
};

bool Worker::Open(int listenFd) {
  const std::optional<platform::AddressFamily> family = platform::BoundFamily(listenFd);
  if (!family) return false;
  beast::error_code ec;
  acceptor_.assign(*family == platform::AddressFamily::IPv6 ? tcp::v6() : tcp::v4(), listenFd, ec);
  return !ec;
}

void Worker::Run() {
  signals_.async_wait([this](beast::error_code ec, int) {
    if (!ec) Drain();
  });
  Accept();
  io_.run();
}

void Worker::Accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    // Accepted before a drain began but handed over after: still served.
    if (!ec) StartSession(std::move(socket));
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

void Worker::StartSession(tcp::socket socket) {
  if (sessions_.size() >= kMaxConnectionsPerWorker) return;  // closed as it goes out of scope
  beast::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  const auto session = std::make_shared<Session>(*this, std::move(socket));
  session->Start();
  if (draining_) session->Drain();
}

void Worker::Remove(Session* session) {
  sessions_.erase(session);
  if (draining_ && sessions_.empty()) drainTimer_.cancel();
}

void Worker::Drain() {
  draining_ = true;
  // What already waits in the queue was sent in good faith: take it in.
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
  return 0;
}

}  // namespace marrowby::serve
