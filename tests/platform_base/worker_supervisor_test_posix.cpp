// The one worker supervisor with forked workers (POSIX): workers talk over
// their channels, one that dies is reported with how it ended and replaced
// (after the pause when it died young), a stop ends them all, and a drain
// waits for them.
#include "platform/base/worker_supervisor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <vector>

namespace marrowby::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A worker that answers each byte it is sent: 'e' echoes "e", 'x' exits with
// status 7, 'k' kills itself; at the end of its channel it leaves with 0.
int Answering(WorkerChannel& channel) {
  for (;;) {
    char byte = 0;
    bool atEnd = false;
    if (!channel.ReadExactly(&byte, 1, atEnd)) return atEnd ? 0 : 1;
    if (byte == 'x') return 7;
    if (byte == 'k') std::raise(SIGKILL);
    const FilePiece echo[] = {{&byte, 1}};
    if (!channel.Write(echo)) return 1;
  }
}

struct Seen {
  std::string received;
  std::vector<WorkerEnd> ends;
  WorkerEvents Events() {
    WorkerEvents events;
    events.received = [this](WorkerId, std::string_view bytes) { received += bytes; };
    events.ended = [this](WorkerId, const WorkerEnd& end) { ends.push_back(end); };
    return events;
  }
};

bool Send(WorkerSupervisor& supervisor, WorkerId id, char byte) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&byte);
  return supervisor.Send(id, {bytes, 1});
}

template <class Done>
void WaitFor(WorkerSupervisor& supervisor, Seen& seen, Done done) {
  const WorkerEvents events = seen.Events();
  const Clock::time_point until = Clock::now() + 20s;
  while (!done() && Clock::now() < until) ASSERT_TRUE(supervisor.Wait(50ms, events));
  ASSERT_TRUE(done());
}

TEST(WorkerSupervisor, WorkersAnswerDieAndAreReplaced) {
  StopSignals stop;
  WorkerSupervisorOptions options;
  options.workers = 2;
  WorkerSupervisor supervisor(options, Answering, stop);
  ASSERT_TRUE(supervisor.StartMissing());
  ASSERT_EQ(supervisor.Running(), 2u);
  const std::vector<WorkerId> first = supervisor.Workers();

  Seen seen;
  for (const WorkerId id : first) ASSERT_TRUE(Send(supervisor, id, 'e'));
  WaitFor(supervisor, seen, [&] { return seen.received == "ee"; });

  ASSERT_TRUE(Send(supervisor, first[0], 'x'));
  ASSERT_TRUE(Send(supervisor, first[1], 'k'));
  WaitFor(supervisor, seen, [&] { return seen.ends.size() == 2; });
  std::map<std::string, int> described;
  for (const WorkerEnd& end : seen.ends) {
    EXPECT_FALSE(end.stopped);
    ++described[end.Describe()];
  }
  EXPECT_EQ(described, (std::map<std::string, int>{{"ended with status 7", 1},
                                                   {"was killed by signal 9 (Killed)", 1}}));
  EXPECT_EQ(supervisor.Running(), 0u);

  // Replaced at once: no pause was asked for.
  ASSERT_TRUE(supervisor.StartMissing());
  EXPECT_EQ(supervisor.Running(), 2u);
  supervisor.Drain();
  EXPECT_EQ(supervisor.Running(), 0u);
}

TEST(WorkerSupervisor, AWorkerThatDiesYoungIsReplacedAfterThePause) {
  StopSignals stop;
  WorkerSupervisorOptions options;
  options.restartPause = 60s;
  WorkerSupervisor supervisor(options, Answering, stop);
  ASSERT_TRUE(supervisor.StartMissing());
  Seen seen;
  ASSERT_TRUE(Send(supervisor, supervisor.Workers()[0], 'x'));
  WaitFor(supervisor, seen, [&] { return seen.ends.size() == 1; });
  ASSERT_TRUE(supervisor.StartMissing());
  EXPECT_EQ(supervisor.Running(), 0u);
  EXPECT_GT(supervisor.NextStart(), Clock::now() + 50s);
}

TEST(WorkerSupervisor, AStopEndsEveryWorkerAndStartsNoMore) {
  StopSignals stop;
  WorkerSupervisorOptions options;
  options.workers = 3;
  WorkerSupervisor supervisor(options, Answering, stop);
  ASSERT_TRUE(supervisor.StartMissing());
  supervisor.StopAll();
  Seen seen;
  WaitFor(supervisor, seen, [&] { return seen.ends.size() == 3; });
  for (const WorkerEnd& end : seen.ends) {
    EXPECT_TRUE(end.stopped);
    EXPECT_EQ(end.Describe(), "was killed by signal 15 (Terminated)");
  }
  ASSERT_TRUE(supervisor.StartMissing());
  EXPECT_EQ(supervisor.Running(), 0u);
}

TEST(WorkerSupervisor, AStopRequestWakesTheWait) {
  StopSignals stop;
  WorkerSupervisor supervisor({}, Answering, stop);
  ASSERT_TRUE(supervisor.StartMissing());
  std::raise(SIGHUP);
  Seen seen;
  const Clock::time_point before = Clock::now();
  ASSERT_TRUE(supervisor.Wait(20s, seen.Events()));
  EXPECT_LT(Clock::now() - before, 10s);
  EXPECT_EQ(stop.Count(), 1);
  EXPECT_EQ(StopSignals::Signal(), SIGHUP);
  EXPECT_TRUE(seen.ends.empty());  // the worker does not see the request
}

}  // namespace
}  // namespace marrowby::platform
