// The service's doors under pressure, live: one client holding thousands
// of connections does not shut others out, a worker near its limit closes
// its idle connections first, a full queue of cards answers 503 at once
// (never a 304, /healthz or /metrics), a second service on a taken address
// fails, and each answer leaves one access-log line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/open_file_limit.h"
#include "tests/marrowby_serve/live_service.h"

namespace marrowby {
namespace {

using Clock = std::chrono::steady_clock;
using test::HttpConnection;
using test::HttpReply;
using test::LiveService;

// A figure from /metrics ("name{label}" or "name"); -1 when absent.
long long Metric(std::uint16_t port, const std::string& name) {
  const auto reply = test::Request(port, "/metrics");
  if (!reply) return -1;
  std::istringstream lines(reply->body);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + " ", 0) == 0) return std::stoll(line.substr(name.size() + 1));
  }
  return -1;
}

// Connections from 127.0.0.2 that only connect and sit, each one closed by
// the service opened again, for as long as it runs.
class Flood {
 public:
  Flood(std::uint16_t port, int connections) : port_(port), wanted_(connections) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Flood() {
    stop_ = true;
    thread_.join();
    for (const pollfd& p : fds_) ::close(p.fd);
  }
  long long opened() const { return opened_; }

 private:
  int Open() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000002);  // 127.0.0.2
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
        (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
         errno != EINPROGRESS)) {
      ::close(fd);
      return -1;
    }
    ++opened_;
    return fd;
  }

  void Run() {
    while (!stop_) {
      while (static_cast<int>(fds_.size()) < wanted_ && !stop_) {
        const int fd = Open();
        if (fd < 0) break;
        fds_.push_back({fd, POLLIN, 0});
      }
      if (::poll(fds_.data(), fds_.size(), 10) <= 0) continue;
      // Closed by the service (or reset): close ours, to open another.
      std::erase_if(fds_, [](const pollfd& p) {
        if (p.revents == 0) return false;
        ::close(p.fd);
        return true;
      });
    }
  }

  std::uint16_t port_;
  int wanted_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> opened_{0};
  std::vector<pollfd> fds_;
  std::thread thread_;
};

// Thousands of idle connections from 127.0.0.2, reopened as they are
// closed, while a client at 127.0.0.1 asks on fresh connections (health
// and card plans, which cost the worker no card): each is answered within
// a second (the bound is a behaviour's, not a
// speed's: the figures are printed).
TEST(ServeConnections, AFloodFromOneAddressLeavesOthersServed) {
  platform::RaiseOpenFileLimit();
  LiveService service({"--workers", "2"});
  ASSERT_TRUE(service.started());
  Flood flood(service.port(), 3000);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  while (flood.opened() < 3000 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(flood.opened(), 3000) << "the flood did not get going";

  std::vector<double> millis;
  for (int i = 0; i < 20; ++i) {
    const Clock::time_point asked = Clock::now();
    const std::string target =
        i % 2 == 0 ? "/healthz" : "/card/solo/a/5.json?time=" + std::to_string(i);
    const std::optional<HttpReply> reply = test::Request(service.port(), target);
    millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    ASSERT_TRUE(reply) << target;
    EXPECT_EQ(reply->status, 200) << target;
    EXPECT_LT(millis.back(), 1000.0) << target;
  }
  // A card too (its time is the engine's, not the door's: not bounded here).
  EXPECT_EQ(test::Request(service.port(), "/card/solo/a/5.jpg?width=240&time=1")
                .value_or(HttpReply{})
                .status,
            200);
  std::sort(millis.begin(), millis.end());
  const long long capped = Metric(service.port(), "marrowby_serve_connections_total{fate=\"capped\"}");
  const long long open = Metric(service.port(), "marrowby_serve_connections_open");
  std::cout << "flood: " << flood.opened() << " connections opened from 127.0.0.2, " << capped
            << " capped; 127.0.0.1 answered in " << millis.front() << " to " << millis.back()
            << " ms (median " << millis[millis.size() / 2] << "); " << open << " open\n";
  EXPECT_GT(capped, 0);
  // Two workers, 64 each for 127.0.0.2, the /metrics request's own.
  EXPECT_LE(open, 2 * 64 + 2);
}

// A worker near its limit closes the connections idle longest, so a new
// client still gets in; the newest idle ones stay.
TEST(ServeConnections, NearTheLimitTheLongestIdleAreClosedFirst) {
  LiveService service({"--workers", "1", "--max-connections", "16", "--max-per-address", "100"});
  ASSERT_TRUE(service.started());
  std::vector<std::unique_ptr<HttpConnection>> idle;
  for (int i = 0; i < 30; ++i) {
    idle.push_back(std::make_unique<HttpConnection>(service.port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // an order of idleness
  }
  const auto reply = test::Request(service.port(), "/healthz");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_TRUE(idle.front()->ClosedWithin(std::chrono::seconds(2)));
  HttpConnection& newest = *idle.back();
  ASSERT_TRUE(newest.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(newest.Read().value_or(HttpReply{}).status, 200);
  EXPECT_GT(Metric(service.port(), "marrowby_serve_connections_total{fate=\"idle_closed\"}"), 0);
}

// Forty cards asked for at once of one worker: those beyond its short queue
// are answered 503 with Retry-After at once; 304s, /healthz and /metrics
// asked for in the same burst are never.
TEST(ServeConnections, AFullQueueOfCardsAnswers503AtOnce) {
  LiveService service({"--workers", "1"});
  ASSERT_TRUE(service.started());
  const std::string card = "/card/squad/a/b/c/d/12.jpg?time=";
  const std::string tag = test::Request(service.port(), card + "0").value_or(HttpReply{}).Header("etag");
  ASSERT_FALSE(tag.empty());
  struct Asked {
    std::string request;
    std::unique_ptr<HttpConnection> connection;
  };
  std::vector<Asked> burst;
  for (int i = 1; i <= 40; ++i) {
    burst.push_back({"GET " + card + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n", nullptr});
    if (i % 8 == 0) {
      burst.push_back({"GET " + card + "0 HTTP/1.1\r\nHost: x\r\nIf-None-Match: " + tag + "\r\n\r\n", nullptr});
      burst.push_back({"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", nullptr});
      burst.push_back({"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", nullptr});
    }
  }
  for (Asked& asked : burst) asked.connection = std::make_unique<HttpConnection>(service.port());
  for (Asked& asked : burst) ASSERT_TRUE(asked.connection->Send(asked.request));
  std::map<int, int> statuses;
  int busy = 0;
  for (Asked& asked : burst) {
    const std::optional<HttpReply> reply = asked.connection->Read();
    ASSERT_TRUE(reply) << asked.request;
    ++statuses[reply->status];
    if (asked.request.find(card) == std::string::npos || asked.request.find("If-None") != std::string::npos) {
      EXPECT_NE(reply->status, 503) << asked.request;
    }
    if (reply->status == 503) {
      ++busy;
      EXPECT_EQ(reply->Header("retry-after"), "1");
      EXPECT_TRUE(reply->keepAlive);
      EXPECT_FALSE(nlohmann::json::parse(reply->body, nullptr, false).is_discarded());
    }
  }
  std::cout << "burst of 40 cards: " << statuses[200] << " answered 200, " << busy << " 503\n";
  EXPECT_GT(busy, 0);
  EXPECT_GE(statuses[200], 5 + 10);  // the cards queued and the /healthz and /metrics
  EXPECT_EQ(statuses[304], 5);
  EXPECT_EQ(Metric(service.port(), "marrowby_serve_shed_total"), busy);
}

// A second service on the address of a running one exits 1 saying so; the
// first keeps every connection.
TEST(ServeConnections, ASecondServiceOnATakenAddressFails) {
  LiveService first({"--workers", "2"});
  ASSERT_TRUE(first.started());
  LiveService second({"--listen", "127.0.0.1:" + std::to_string(first.port()), "--workers", "2"});
  EXPECT_FALSE(second.started());
  EXPECT_EQ(second.Stop(), 1);
  EXPECT_NE(second.StandardError().find("127.0.0.1:" + std::to_string(first.port()) +
                                        ": the address is in use"),
            std::string::npos)
      << second.StandardError();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(test::Request(first.port(), "/healthz").value_or(HttpReply{}).status, 200);
  }
}

// One line per answer on standard error, refusals of unreadable heads
// included; none with --access-log off.
TEST(ServeConnections, EachAnswerLeavesOneAccessLogLine) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    LiveService service({"--workers", "1", "--access-log", on ? "on" : "off"});
    ASSERT_TRUE(service.started());
    ASSERT_TRUE(test::Request(service.port(), "/card/solo/\xE5\xB0\x8F/5.json?time=1"));
    ASSERT_TRUE(test::Request(service.port(), "/card/solo/a/5.jpg?time=1&width=64", "HEAD"));
    ASSERT_TRUE(test::Request(service.port(), "/nowhere"));
    {
      HttpConnection bad(service.port());
      ASSERT_TRUE(bad.Send("GARBAGE\r\n\r\n"));
      ASSERT_TRUE(bad.Read());
    }
    if (!on) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_EQ(service.StandardError(), "");
      continue;
    }
    std::string log;
    for (int i = 0; i < 100 && std::count(log.begin(), log.end(), '\n') < 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      log = service.StandardError();
    }
    const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 )";
    const std::string took = R"( \d+\.\d{3}ms)";
    const std::vector<std::string> expected = {
        stamp + R"(GET /card/solo/%E5%B0%8F/5\.json\?time=1 200 \d+)" + took,
        stamp + R"(HEAD /card/solo/a/5\.jpg\?time=1&width=64 200 \d+)" + took,
        stamp + R"(GET /nowhere 404 \d+)" + took,
        stamp + R"(- - 400 \d+)" + took,
    };
    std::istringstream lines(log);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), expected.size()) << log;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(std::regex_match(got[i], std::regex(expected[i]))) << got[i];
    }
  }
}

}  // namespace
}  // namespace marrowby
