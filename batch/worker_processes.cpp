#include "programs/marrowby-card/worker_processes.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>

#include "platform/base/unique_fd.h"
#include "platform/base/write_all.h"

namespace marrowby {
namespace {

// One job being made and one waiting, so a worker never idles for the
// parent, and an interruption waits for two cards a worker at most.
constexpr std::size_t kJobsInFlight = 2;
constexpr int kTickMilliseconds = 100;
constexpr std::uint32_t kMaxFailureBytes = 4096;

// Frames: the parent sends a job as 8 bytes; a worker answers with the job
// (8 bytes), the failure's length (4 bytes) and the failure.
struct JobFrame {
  std::uint64_t job;
};
struct OutcomeHeader {
  std::uint64_t job;
  std::uint32_t failureBytes;
};

struct Worker {
  pid_t pid = -1;
  platform::UniqueFd socket;
  std::deque<std::size_t> inFlight;
  std::string received;
};

bool ReadFully(int fd, void* data, std::size_t size, bool& endOfFile) {
  auto* bytes = static_cast<char*>(data);
  std::size_t got = 0;
  endOfFile = false;
  while (got < size) {
    const ssize_t n = ::read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      endOfFile = n == 0 && got == 0;
      return false;
    }
    got += std::size_t(n);
  }
  return true;
}

[[noreturn]] void WorkerMain(int fd, const WorkerJobs& jobs) {
  for (;;) {
    JobFrame frame{};
    bool endOfFile = false;
    if (!ReadFully(fd, &frame, sizeof frame, endOfFile)) ::_exit(endOfFile ? 0 : 1);
    std::string failure = jobs.work(std::size_t(frame.job));
    if (failure.size() > kMaxFailureBytes) failure.resize(kMaxFailureBytes);
    const OutcomeHeader header{frame.job, std::uint32_t(failure.size())};
    const platform::FilePiece pieces[] = {{&header, sizeof header},
                                          {failure.data(), failure.size()}};
    if (!platform::WriteAll(fd, pieces)) ::_exit(1);
  }
}

// A new worker, or false with errno.
bool StartWorker(std::vector<Worker>& workers, const WorkerJobs& jobs,
                 BatchInterruption& interruption) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int saved = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    errno = saved;
    return false;
  }
  if (pid == 0) {
    interruption.ForgetInWorker();
    // A worker holding another's socket would keep it from seeing its end.
    for (Worker& other : workers) other.socket.reset();
    ::close(ends[0]);
    WorkerMain(ends[1], jobs);
  }
  ::close(ends[1]);
  Worker worker;
  worker.pid = pid;
  worker.socket.reset(ends[0]);
  workers.push_back(std::move(worker));
  return true;
}

std::string HowItEnded(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return "ended";
  }
  if (WIFSIGNALED(status)) {
    return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           ::strsignal(WTERMSIG(status)) + ")";
  }
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// Reads what the worker sent; false once its socket is closed or broken.
bool Receive(Worker& worker, const WorkerJobs& jobs) {
  char buffer[16384];
  const ssize_t n = ::read(worker.socket.get(), buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  worker.received.append(buffer, std::size_t(n));
  for (;;) {
    OutcomeHeader header{};
    if (worker.received.size() < sizeof header) return true;
    std::memcpy(&header, worker.received.data(), sizeof header);
    if (header.failureBytes > kMaxFailureBytes) return false;
    if (worker.received.size() < sizeof header + header.failureBytes) return true;
    const std::string failure = worker.received.substr(sizeof header, header.failureBytes);
    worker.received.erase(0, sizeof header + header.failureBytes);
    const auto slot = std::find(worker.inFlight.begin(), worker.inFlight.end(),
                                std::size_t(header.job));
    if (slot == worker.inFlight.end()) return false;  // not a job it was given
    worker.inFlight.erase(slot);
    jobs.done(std::size_t(header.job), failure);
  }
}

}  // namespace

std::vector<std::size_t> RunWorkerJobs(const WorkerJobs& jobs, BatchInterruption& interruption) {
  std::vector<Worker> workers;
  std::deque<std::size_t> waiting;  // handed back by a worker that died
  std::size_t next = 0;
  std::vector<std::size_t> notDone;
  const std::size_t wanted = std::min<std::size_t>(std::size_t(std::max(jobs.workers, 1)), jobs.count);
  bool stopping = false;
  bool workersEnded = false;

  const auto havePending = [&] { return !waiting.empty() || next < jobs.count; };
  const auto takePending = [&] {
    if (!waiting.empty()) {
      const std::size_t job = waiting.front();
      waiting.pop_front();
      return job;
    }
    return next++;
  };

  for (;;) {
    const int signals = interruption.Count();
    stopping = stopping || signals > 0;
    if (signals > 1 && !workersEnded) {
      for (const Worker& worker : workers) ::kill(worker.pid, SIGTERM);
      workersEnded = true;
    }

    if (!stopping && havePending()) {
      while (workers.size() < wanted && StartWorker(workers, jobs, interruption)) {
      }
      if (workers.empty()) {
        const std::string why = std::string("no worker process could be started: ") +
                                std::strerror(errno);
        while (havePending()) jobs.done(takePending(), why);
      }
      for (Worker& worker : workers) {
        while (worker.inFlight.size() < kJobsInFlight && havePending()) {
          const std::size_t job = takePending();
          const JobFrame frame{job};
          ssize_t sent;
          do {
            sent = ::send(worker.socket.get(), &frame, sizeof frame, MSG_NOSIGNAL);
          } while (sent < 0 && errno == EINTR);
          worker.inFlight.push_back(job);
          if (sent != ssize_t(sizeof frame)) break;  // its end is read below
        }
      }
    }

    const bool busy = std::any_of(workers.begin(), workers.end(),
                                  [](const Worker& w) { return !w.inFlight.empty(); });
    if (!busy && (stopping || !havePending())) break;

    std::vector<pollfd> polled;
    for (const Worker& worker : workers) polled.push_back({worker.socket.get(), POLLIN, 0});
    polled.push_back({interruption.fd(), POLLIN, 0});
    if (::poll(polled.data(), polled.size(), kTickMilliseconds) < 0 && errno != EINTR) break;

    for (std::size_t i = 0; i < workers.size();) {
      Worker& worker = workers[i];
      const short events = polled[i].revents;
      if (events == 0 || Receive(worker, jobs)) {
        ++i;
        continue;
      }
      // The worker is gone: the job it was making fails, the ones waiting
      // for it go to another.
      worker.socket.reset();
      const std::string ended = HowItEnded(worker.pid);
      std::deque<std::size_t> unfinished = std::move(worker.inFlight);
      if (workersEnded) {
        notDone.insert(notDone.end(), unfinished.begin(), unfinished.end());
      } else if (!unfinished.empty()) {
        jobs.done(unfinished.front(), "the worker process making it " + ended);
        unfinished.pop_front();
        waiting.insert(waiting.begin(), unfinished.begin(), unfinished.end());
      }
      // polled[] no longer matches: look again next time round.
      workers.erase(workers.begin() + std::ptrdiff_t(i));
      break;
    }
    jobs.tick();
  }

  for (Worker& worker : workers) {
    worker.socket.reset();  // the worker sees its end and leaves
    HowItEnded(worker.pid);
  }
  while (havePending()) notDone.push_back(takePending());
  std::sort(notDone.begin(), notDone.end());
  return notDone;
}

}  // namespace marrowby
