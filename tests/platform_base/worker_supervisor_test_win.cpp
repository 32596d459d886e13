// The one worker supervisor on Windows, where a worker is this test program
// started again with the worker arguments: workers talk over their pipes,
// one that exits is reported and replaced (after the pause when it died
// young), and a stop terminates them all.
#include "platform/base/worker_supervisor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/base/command_line.h"

namespace marrowby::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kWorkerOption = "--supervisor-test-worker";

// A worker that answers each byte it is sent: 'e' echoes "e", 'x' exits with
// status 7; at the end of its channel it leaves with 0.
int Answering(WorkerChannel& channel) {
  for (;;) {
    char byte = 0;
    bool atEnd = false;
    if (!channel.ReadExactly(&byte, 1, atEnd)) return atEnd ? 0 : 1;
    if (byte == 'x') return 7;
    const FilePiece echo[] = {{&byte, 1}};
    if (!channel.Write(echo)) return 1;
  }
}

// Started as a worker, this program is one before the tests could run.
[[maybe_unused]] const bool kStartedAsWorker = [] {
  const std::vector<std::string> arguments = CommandLineArguments(0, nullptr);
  if (arguments.size() != 2 || arguments[1] != kWorkerOption) return false;
  WorkerChannel channel = TakeWorkerChannel(true);
  std::_Exit(Answering(channel));
}();

WorkerSupervisorOptions Options(int workers) {
  WorkerSupervisorOptions options;
  options.workers = workers;
  options.workerArguments = {kWorkerOption};
  return options;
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
  const Clock::time_point until = Clock::now() + 30s;
  while (!done() && Clock::now() < until) ASSERT_TRUE(supervisor.Wait(50ms, events));
  ASSERT_TRUE(done());
}

TEST(WorkerSupervisor, WorkersAnswerExitAndAreReplaced) {
  StopSignals stop;
  WorkerSupervisor supervisor(Options(2), Answering, stop);
  ASSERT_TRUE(supervisor.StartMissing());
  ASSERT_EQ(supervisor.Running(), 2u);
  const std::vector<WorkerId> first = supervisor.Workers();

  Seen seen;
  for (const WorkerId id : first) ASSERT_TRUE(Send(supervisor, id, 'e'));
  WaitFor(supervisor, seen, [&] { return seen.received == "ee"; });

  ASSERT_TRUE(Send(supervisor, first[0], 'x'));
  supervisor.LetGo(first[1]);
  WaitFor(supervisor, seen, [&] { return seen.ends.size() == 2; });
  std::map<std::string, int> described;
  for (const WorkerEnd& end : seen.ends) {
    EXPECT_FALSE(end.stopped);
    ++described[end.Describe()];
  }
  EXPECT_EQ(described, (std::map<std::string, int>{{"ended with status 7", 1},
                                                   {"ended with status 0", 1}}));
  EXPECT_EQ(supervisor.Running(), 0u);

  ASSERT_TRUE(supervisor.StartMissing());
  EXPECT_EQ(supervisor.Running(), 2u);
  supervisor.Drain();
  EXPECT_EQ(supervisor.Running(), 0u);
}

TEST(WorkerSupervisor, AWorkerThatDiesYoungIsReplacedAfterThePause) {
  StopSignals stop;
  WorkerSupervisorOptions options = Options(1);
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
  WorkerSupervisor supervisor(Options(3), Answering, stop);
  ASSERT_TRUE(supervisor.StartMissing());
  supervisor.StopAll();
  Seen seen;
  WaitFor(supervisor, seen, [&] { return seen.ends.size() == 3; });
  for (const WorkerEnd& end : seen.ends) {
    EXPECT_TRUE(end.stopped);
    EXPECT_EQ(end.Describe(), "was terminated");
  }
  ASSERT_TRUE(supervisor.StartMissing());
  EXPECT_EQ(supervisor.Running(), 0u);
}

}  // namespace
}  // namespace marrowby::platform
