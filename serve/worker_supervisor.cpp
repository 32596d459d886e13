#include "serve/worker_supervisor.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/base/unique_fd.h"

namespace marrowby::serve {
namespace {

using Clock = std::chrono::steady_clock;

// A worker that dies this soon after its start is started again only after
// the same pause, so a worker that cannot run does not spin the machine.
constexpr std::chrono::milliseconds kQuickDeath{1000};
// The first workers must be ready within this.
constexpr std::chrono::seconds kStartTimeout{60};

struct Worker {
  Clock::time_point started;
};

class Supervisor {
 public:
  Supervisor(const SupervisorOptions& options, ServiceMetrics& metrics, const WorkerMain& main)
      : options_(options), metrics_(metrics), main_(main) {}

  int Run(const std::function<void(const ListenAddress&)>& announce, std::string* error);

 private:
  bool Spawn();
  void Reap();
  void Stop();
  void Complain(const std::string& message) { std::fprintf(stderr, "marrowby-serve: %s\n", message.c_str()); }

  SupervisorOptions options_;
  ServiceMetrics& metrics_;
  const WorkerMain& main_;
  ListenAddress address_;
  sigset_t handled_{};
  sigset_t previous_{};
  int signals_ = -1;
  int readyRead_ = -1;
  int readyWrite_ = -1;
  int reserve_ = -1;
  std::map<pid_t, Worker> workers_;
  int pendingStarts_ = 0;
  Clock::time_point nextStart_{};
  bool stopping_ = false;
  bool clean_ = true;
  bool started_ = false;  // the first workers all ready
  int startFailures_ = 0;
};

bool Supervisor::Spawn() {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid > 0) {
    workers_[pid] = {Clock::now()};
    return true;
  }
  // The worker: the supervisor's signal handling undone, its descriptors
  // closed, and gone when the supervisor is.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(1);
  ::close(signals_);
  ::close(readyRead_);
  ::close(reserve_);
  std::signal(SIGPIPE, SIG_IGN);
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
  const int fd = BindReusablePort(address_);
  if (fd < 0) ::_exit(1);
  const int writeEnd = readyWrite_;
  const int status = main_(fd, [writeEnd] {
    const char byte = 'r';
    while (::write(writeEnd, &byte, 1) < 0 && errno == EINTR) {
    }
  });
  ::_exit(status);
}

void Supervisor::Reap() {
  for (;;) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    const auto it = workers_.find(pid);
    if (it == workers_.end()) continue;
    const bool quick = Clock::now() - it->second.started < kQuickDeath;
    workers_.erase(it);
    const bool drained = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (stopping_) {
      // A worker stopped before it set up its handler dies of the signal.
      if (!drained && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)) clean_ = false;
      continue;
    }
    if (!started_) ++startFailures_;
    Complain("worker " + std::to_string(pid) +
             (WIFSIGNALED(status) ? " was killed by signal " + std::to_string(WTERMSIG(status))
                                  : " exited with status " + std::to_string(WEXITSTATUS(status))) +
             "; starting another");
    if (started_) metrics_.CountWorkerRestart();
    ++pendingStarts_;
    if (quick) nextStart_ = Clock::now() + kQuickDeath;
  }
}

void Supervisor::Stop() {
  if (stopping_) return;
  stopping_ = true;
  pendingStarts_ = 0;
  for (const auto& [pid, worker] : workers_) ::kill(pid, SIGTERM);
}

int Supervisor::Run(const std::function<void(const ListenAddress&)>& announce, std::string* error) {
  address_ = options_.listen;
  const platform::UniqueFd reserve(BindReusablePort(address_));
  if (reserve.get() < 0) {
    *error = "cannot listen on " + FormatListenAddress(address_) + ": " + std::strerror(errno);
    return 1;
  }
  reserve_ = reserve.get();
  // Port 0 becomes the port the kernel chose; the reserved socket keeps it
  // for the workers (it never listens, so it takes no connections).
  address_.port = BoundPort(reserve_).value_or(0);

  sigemptyset(&handled_);
  for (const int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&handled_, s);
  ::sigprocmask(SIG_BLOCK, &handled_, &previous_);
  const platform::UniqueFd signals(::signalfd(-1, &handled_, SFD_CLOEXEC | SFD_NONBLOCK));
  int pipeEnds[2];
  if (signals.get() < 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot set up the workers: ") + std::strerror(errno);
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
    return 1;
  }
  const platform::UniqueFd readyRead(pipeEnds[0]);
  const platform::UniqueFd readyWrite(pipeEnds[1]);
  signals_ = signals.get();
  readyRead_ = readyRead.get();
  readyWrite_ = readyWrite.get();

  pendingStarts_ = options_.workers;
  int ready = 0;
  const Clock::time_point startBy = Clock::now() + kStartTimeout;
  while (!(stopping_ && workers_.empty())) {
    while (pendingStarts_ > 0 && !stopping_ && Clock::now() >= nextStart_) {
      if (!Spawn()) {
        Complain(std::string("cannot start a worker: ") + std::strerror(errno));
        nextStart_ = Clock::now() + kQuickDeath;
        break;
      }
      --pendingStarts_;
    }
    if (!started_ && (startFailures_ >= options_.workers || Clock::now() > startBy)) {
      *error = "the workers did not start";
      clean_ = false;
      Stop();
    }
    int timeout = -1;
    if (pendingStarts_ > 0) {
      timeout = static_cast<int>(std::max<long long>(
          1, std::chrono::duration_cast<std::chrono::milliseconds>(nextStart_ - Clock::now()).count()));
    } else if (!started_) {
      timeout = 1000;
    }
    pollfd polled[2] = {{signals_, POLLIN, 0}, {readyRead_, POLLIN, 0}};
    if (::poll(polled, 2, timeout) < 0 && errno != EINTR) break;
    if (polled[1].revents & POLLIN) {
      char bytes[64];
      const ssize_t n = ::read(readyRead_, bytes, sizeof bytes);
      if (n > 0 && !started_) {
        ready += static_cast<int>(n);
        if (ready >= options_.workers && !stopping_) {
          started_ = true;
          announce(address_);
        }
      }
    }
    if (polled[0].revents & POLLIN) {
      signalfd_siginfo info{};
      while (::read(signals_, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo != SIGCHLD) Stop();  // SIGTERM, SIGINT, SIGHUP
      }
      Reap();
    }
  }
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
  return clean_ ? 0 : 1;
}

}  // namespace

int RunSupervisor(const SupervisorOptions& options, ServiceMetrics& metrics,
                  const WorkerMain& worker, const std::function<void(const ListenAddress&)>& announce,
                  std::string* error) {
  Supervisor supervisor(options, metrics, worker);
  return supervisor.Run(announce, error);
}

}  // namespace marrowby::serve
