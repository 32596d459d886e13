// The service's processes under load: a worker killed outright is replaced
// while the others keep answering, and SIGTERM lets every request in flight
// finish before the program exits 0.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/marrowby_serve/live_service.h"

namespace marrowby {
namespace {

using Clock = std::chrono::steady_clock;
using test::HttpConnection;
using test::HttpReply;
using test::LiveService;

TEST(ServeLifecycle, AKilledWorkerIsReplacedWhileTheServiceAnswers) {
  LiveService service({"--workers", "2"});
  ASSERT_TRUE(service.started());
  const std::vector<pid_t> before = service.Workers();
  ASSERT_EQ(before.size(), 2u);

  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::thread load([&] {
    for (int i = 0; !stop; ++i) {
      const auto reply = test::Request(service.port(), "/card/duo/a/b/7.jpg?time=" + std::to_string(i));
      if (reply && reply->status == 200) ++answered;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(::kill(before[0], SIGKILL), 0);

  // Answers go on at once (the kernel sends new connections to the other
  // worker), and a new worker takes the dead one's place.
  const int answeredAtKill = answered;
  std::vector<pid_t> after;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    after = service.Workers();
    if (after.size() == 2 && after != before) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop = true;
  load.join();
  EXPECT_GT(answered.load(), answeredAtKill);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(std::find(after.begin(), after.end(), before[1]), after.end());
  EXPECT_EQ(std::find(after.begin(), after.end(), before[0]), after.end());

  const auto metrics = test::Request(service.port(), "/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("marrowby_serve_worker_restarts_total 1\n"), std::string::npos)
      << metrics->body;
  // Both workers answer: requests on many connections all succeed.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(test::Request(service.port(), "/healthz").value_or(HttpReply{}).status, 200);
  }
  EXPECT_EQ(service.Stop(), 0);
}

// Clients on kept-alive connections send cards one after another; SIGTERM
// arrives in the middle. Every request sent on a connection the service had
// not closed gets its whole answer; then the connection ends cleanly after
// an answer marked "Connection: close", and the program exits 0.
TEST(ServeLifecycle, TermLetsTheRequestsInFlightFinish) {
  LiveService service({"--workers", "2"});
  ASSERT_TRUE(service.started());
  constexpr int kClients = 8;
  std::atomic<int> answered{0};
  std::atomic<int> cut{0};
  std::atomic<int> closedCleanly{0};
  std::mutex problemsLock;
  std::vector<std::string> problems;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      HttpConnection connection(service.port());
      if (!connection.connected()) return;
      for (int i = 0;; ++i) {
        const std::string target =
            "/card/squad/a/b/c/d/12.jpg?time=" + std::to_string(c * 100000 + i);
        if (!connection.Send("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n")) {
          ++cut;
          break;
        }
        const std::optional<HttpReply> reply = connection.Read(false, std::chrono::seconds(30));
        if (!reply || reply->status != 200 || reply->body.size() < 100000) {
          ++cut;
          const std::lock_guard<std::mutex> lock(problemsLock);
          problems.push_back(target + (reply ? " answered " + std::to_string(reply->status) : " cut"));
          break;
        }
        ++answered;
        if (!reply->keepAlive) {
          if (connection.ClosedWithin(std::chrono::seconds(5))) ++closedCleanly;
          break;
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const int answeredAtTerm = answered;
  const int status = service.Stop();
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(status, 0);
  EXPECT_GT(answeredAtTerm, 0);
  EXPECT_EQ(cut.load(), 0) << (problems.empty() ? "" : problems.front());
  EXPECT_EQ(closedCleanly.load(), kClients);
}

}  // namespace
}  // namespace marrowby
