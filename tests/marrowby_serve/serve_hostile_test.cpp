// Hostile and careless clients against a live marrowby-serve: malformed and
// oversized requests each get their 4xx (or a closed connection) and the
// next good request is served; idle and trickling connections neither hold
// the worker nor outlive the time-out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "tests/marrowby_serve/live_service.h"

namespace marrowby {
namespace {

using Clock = std::chrono::steady_clock;
using test::HttpConnection;
using test::HttpReply;
using test::LiveService;

// Builds piece repeated times times with one allocation up front; "/a" repeated 10,000 times gives
// a 20,000-byte run of path segments, and "X-A: b\r\n" repeated 4000 times gives 4000 headers.
std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Each hostile request goes on its own connection, and then a normal card request must still get
// 200, so a case that wedged or killed the worker fails at the next good request.
TEST(ServeHostile, EachGetsItsAnswerAndTheNextIsServed) {
  // A single worker means every case and every following good request land on the same process.
  LiveService service({"--workers", "1"});
  ASSERT_TRUE(service.started());
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> statuses;  // the replies in order
    // Rows that give only statuses keep this true, so after their replies the service must close
    // the connection within 5 s; rows that pass false here expect it to stay open.
    bool closes = true;         // then the connection is closed
    // When true, a missing reply stops reading without a failure and skips the close check.
    bool mayClose = false;      // a reset before the reply is read is fine too
  };
  // Appended to requests that must be otherwise valid HTTP/1.1; the Host rows build their own
  // header lines instead.
  const std::string host = "Host: x\r\n";
  // The "raw NUL" row passes an explicit length to std::string so the embedded \0 is kept instead
  // of ending the literal; "pipelined garbage" expects a 200 and then a 400 on the same
  // connection.
  const Case cases[] = {
      {"bad percent-encoding", "GET /card/solo/%G1/5.jpg?time=1 HTTP/1.1\r\n" + host + "\r\n", {400}, false},
      {"overlong UTF-8", "GET /card/solo/%C0%AF/5.jpg?time=1 HTTP/1.1\r\n" + host + "\r\n", {400}, false},
      {"raw invalid UTF-8", "GET /card/solo/\xFF\xFE/5.jpg?time=1 HTTP/1.1\r\n" + host + "\r\n", {400},
       false},
      {"encoded NUL", "GET /card/solo/a%00/5.jpg?time=1 HTTP/1.1\r\n" + host + "\r\n", {400}, false},
      {"raw NUL", std::string("GET /card/solo/a\0/5.jpg HTTP/1.1\r\n", 35) + host + "\r\n", {400}},
      {"10,000-segment path", "GET /card/solo" + Repeat("/a", 10000) + "/5.jpg HTTP/1.1\r\n" + host + "\r\n",
       {414}, true},
      {"100 KB header", "GET /healthz HTTP/1.1\r\n" + host + "X-Big: " + std::string(100 * 1024, 'b') + "\r\n\r\n",
       {431}, true},
      {"many small headers", "GET /healthz HTTP/1.1\r\n" + Repeat("X-A: b\r\n", 4000) + "\r\n", {431}, true},
      {"1 MB name", "GET /card/solo/" + std::string(1 << 20, 'n') + "/5.jpg HTTP/1.1\r\n" + host + "\r\n",
       {414}, true},
      {"a body on GET", "GET /healthz HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello", {413}},
      {"a chunked body", "GET /healthz HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       {400}},
      {"an unknown transfer coding", "GET /healthz HTTP/1.1\r\n" + host + "Transfer-Encoding: xchunked\r\n\r\n", {400}},
      {"a transfer coding and a length",
       "GET /healthz HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\nContent-Length: 0\r\n\r\n", {400}},
      {"no Host on 1.1", "GET /healthz HTTP/1.1\r\n\r\n", {400}},
      {"two Hosts", "GET /healthz HTTP/1.1\r\n" + host + host + "\r\n", {400}},
      {"two Hosts on 1.0", "GET /healthz HTTP/1.0\r\n" + host + host + "\r\n", {400}},
      {"a Host that is no host", "GET /healthz HTTP/1.1\r\nHost: a/b\r\n\r\n", {400}},
      {"a Host with a bad port", "GET /healthz HTTP/1.1\r\nHost: a:8o\r\n\r\n", {400}},
      {"an empty Host", "GET /healthz HTTP/1.1\r\nHost:\r\n\r\n", {200}, false},
      {"an IPv6 Host", "GET /healthz HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n", {200}, false},
      {"an absolute target for a card",
       "GET HTTP://x:1/card/solo/a/5.json?time=1 HTTP/1.1\r\n" + host + "\r\n", {200}, false},
      {"an absolute target with user info", "GET http://u@x/healthz HTTP/1.1\r\n" + host + "\r\n",
       {400}, false},
      {"an absolute target of another scheme", "GET ftp://x/healthz HTTP/1.1\r\n" + host + "\r\n",
       {400}, false},
      {"pipelined garbage", "GET /healthz HTTP/1.1\r\n" + host + "\r\nGARBAGE\x01\x02\r\n\r\n",
       {200, 400}},
      {"a bad method token", "G(T /healthz HTTP/1.1\r\n" + host + "\r\n", {400}},
      {"an HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", {400}},
      {"an absolute target", "GET http://x/healthz HTTP/1.1\r\n" + host + "\r\n", {200}, false},
      {"a field without a colon", "GET /healthz HTTP/1.1\r\n" + host + "broken\r\n\r\n", {400}},
      {"a bare LF request", "GET /healthz HTTP/1.1\n\n", {400}},
      {"HTTP/1.0 without Host", "GET /healthz HTTP/1.0\r\n\r\n", {200}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      HttpConnection connection(service.port());
      ASSERT_TRUE(connection.connected());
      // Not asserted: the service may answer and close before a large request such as the 1 MB
      // name is fully written, so the result is only reported if no reply comes.
      const bool sent = connection.Send(c.bytes);
      bool closedEarly = false;
      for (const int status : c.statuses) {
        const std::optional<HttpReply> reply = connection.Read();
        if (!reply && c.mayClose) {
          closedEarly = true;
          break;
        }
        ASSERT_TRUE(reply) << "no reply (sent whole: " << sent << ")";
        EXPECT_EQ(reply->status, status);
        // Every refusal must carry a JSON body with content type application/json.
        if (status >= 400) {
          EXPECT_EQ(reply->Header("content-type"), "application/json");
          EXPECT_FALSE(nlohmann::json::parse(reply->body, nullptr, false).is_discarded());
        }
      }
      if (!closedEarly && c.closes) {
        EXPECT_TRUE(connection.ClosedWithin(std::chrono::seconds(5)));
      }
    }
    // Made on a fresh connection after the hostile one is gone.
    const auto good = test::Request(service.port(), "/card/solo/a/5.jpg?time=1&width=240");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
  }
}

// The head's bounds hold to the byte, whether it comes in one write or in
// pieces: the parser is handed a head only once it is whole.
TEST(ServeHostile, HeadBoundsHoldToTheByteHoweverTheHeadComes) {
  LiveService service({"--workers", "1"});
  ASSERT_TRUE(service.started());
  // Builds a head of exactly bytes bytes including the final "\r\n\r\n"; the prefix is 39 bytes,
  // so headOf(16384) pads with 16384 − 39 − 4 = 16341 bytes.
  const auto headOf = [](std::size_t bytes) {  // the final empty line counted
    const std::string start = "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Pad: ";
    return start + std::string(bytes - start.size() - 4, 'p') + "\r\n\r\n";
  };
  // Builds a request line of exactly bytes bytes without its CRLF; "GET /" and " HTTP/1.1" take
  // 14, so lineOf(8192) has 8178 'a's.
  const auto lineOf = [](std::size_t bytes) {  // its CRLF not counted
    const std::string start = "GET /";
    const std::string end = " HTTP/1.1";
    return start + std::string(bytes - start.size() - end.size(), 'a') + end + "\r\nHost: x\r\n\r\n";
  };
  struct Case {
    const char* what;
    std::string bytes;
    int status;
  };
  // Pairs at each bound: a 16384-byte head is served and one byte more gets 431; an 8192-byte line
  // reaches routing (404 for an unknown path) and 8193 gets 414.
  const Case cases[] = {
      {"a head of 16384 bytes", headOf(16384), 200},
      {"a head of 16385 bytes", headOf(16385), 431},
      {"a head of 24 KiB", headOf(24 * 1024), 431},
      {"a request line of 8192 bytes", lineOf(8192), 404},
      {"a request line of 8193 bytes", lineOf(8193), 414},
  };
  for (const Case& c : cases) {
    // Each case is sent once whole and once in 1000-byte pieces 2 ms apart, so a limit checked per
    // read instead of on the whole head would show up as a different status.
    for (const std::size_t piece : {c.bytes.size(), std::size_t{1000}}) {
      SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
      HttpConnection connection(service.port());
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        // The result is ignored because the service may answer 431 and close before the last
        // pieces are written.
        connection.Send(std::string_view(c.bytes).substr(at, piece));
        if (piece < c.bytes.size()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      const std::optional<HttpReply> reply = connection.Read();
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, c.status);
    }
  }
}

// 200 connections: half sit idle, half trickle a byte a second. A normal
// request is still answered within a second, and all 200 are closed at the
// idle time-out (2 s here), the tricklers included.
TEST(ServeHostile, IdleAndTricklingClientsDoNotHoldTheWorker) {
  LiveService service({"--workers", "1", "--idle-timeout", "2", "--max-per-address", "400"});
  ASSERT_TRUE(service.started());
  constexpr int kConnections = 200;
  std::vector<std::unique_ptr<HttpConnection>> connections;
  for (int i = 0; i < kConnections; ++i) {
    connections.push_back(std::make_unique<HttpConnection>(service.port()));
    ASSERT_TRUE(connections.back()->connected()) << i;
  }
  const Clock::time_point opened = Clock::now();
  std::atomic<bool> stop{false};
  // Odd-indexed connections (100 of them) get one byte of a 34-byte request about once a second,
  // so none completes before the 2 s time-out; the even-indexed ones send nothing.
  std::thread trickler([&] {
    const std::string request = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    for (std::size_t k = 0; k < request.size() && !stop; ++k) {
      for (int i = 1; i < kConnections; i += 2) connections[i]->Send(request.substr(k, 1));
      // Sleeps in 100 ms steps so that stop is seen soon and the join below does not wait out a
      // full second.
      for (int t = 0; t < 10 && !stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  // Lets the first trickled bytes arrive before the timed request.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Clock::time_point asked = Clock::now();
  const auto reply = test::Request(service.port(), "/card/squad/a/b/c/d/12.jpg?time=3");
  const auto took = Clock::now() - asked;
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_LT(took, std::chrono::seconds(1));

  int closed = 0;
  for (auto& connection : connections) {
    // Each wait gets only what remains of 5 s since the connections opened, so the whole loop is
    // bounded by about 5 s rather than 5 s per connection; once past, a 1 ms wait still checks for
    // a close already seen.
    const auto left = std::chrono::seconds(5) - (Clock::now() - opened);
    closed += connection->ClosedWithin(
                  std::chrono::duration_cast<std::chrono::milliseconds>(left).count() > 0
                      ? std::chrono::duration_cast<std::chrono::milliseconds>(left)
                      : std::chrono::milliseconds(1))
                  ? 1
                  : 0;
  }
  const auto allClosedAfter = Clock::now() - opened;
  stop = true;
  trickler.join();
  EXPECT_EQ(closed, kConnections);
  // Closing must wait for the 2 s time-out; the 100 ms margin allows for timer slack.
  EXPECT_GE(allClosedAfter, std::chrono::milliseconds(1900));  // not before the time-out
  EXPECT_EQ(test::Request(service.port(), "/healthz").value_or(HttpReply{}).status, 200);
}

// Out of descriptors: connections beyond what the worker may open wait in the
// queue or are refused, the worker does not spin on the failing accept, and
// it serves again once connections close.
TEST(ServeHostile, RunningOutOfDescriptorsDoesNotSpin) {
#if defined(__SANITIZE_ADDRESS__)
  // UBSan reads /proc/self/maps to check a virtual call; without a free
  // descriptor it cannot, and reports the call as invalid.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  // The shell limit of 48 descriptors is far below the 80 connections opened next, so accept fails
  // while they are held.
  LiveService service({"--workers", "1"}, "ulimit -n 48");
  ASSERT_TRUE(service.started());
  const std::vector<pid_t> workers = service.Workers();
  ASSERT_EQ(workers.size(), 1u);
  std::vector<std::unique_ptr<HttpConnection>> connections;
  for (int i = 0; i < 80; ++i) connections.push_back(std::make_unique<HttpConnection>(service.port()));
  // Reads /proc/<pid>/stat from just past the last ')' so a command name containing spaces or
  // parentheses cannot shift fields; numbering starts at 3, and fields 14 and 15 (user and system
  // time in clock ticks) are summed.
  const auto cpuTicks = [&] {
    std::ifstream stat("/proc/" + std::to_string(workers[0]) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stol(field);
    }
    return ticks;
  };
  // Lets the backlog of connections settle before the one-second measurement starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long before = cpuTicks();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // A worker stuck retrying a failing accept would keep its CPU busy; fewer than 30 ticks in a
  // second is taken as not spinning.
  EXPECT_LT(cpuTicks() - before, 30) << "the worker spun while out of descriptors";
  // Closing all 80 frees descriptors for the worker.
  connections.clear();
  std::optional<HttpReply> reply;
  // Up to 20 attempts with 2 s reads, since queued connections and freed descriptors may take a
  // moment before a fresh request gets through.
  for (int attempt = 0; attempt < 20 && !(reply && reply->status == 200); ++attempt) {
    HttpConnection connection(service.port());
    if (connection.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")) {
      reply = connection.Read(false, std::chrono::seconds(2));
    }
  }
  // An unchanged list of worker ids shows that no worker was replaced while out of descriptors.
  EXPECT_EQ(service.Workers(), workers) << "the worker died";
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
}

}  // namespace
}  // namespace marrowby
