/*
 * Runs the supervisor on POSIX with fork, one socket pair per worker and poll. StartOne forks a
 * child that undoes the parent's signal handling, keeps only its own channel and exits with
 * WorkerMain's status. The parent keeps its end of the pair in workers_. Wait polls every channel
 * plus the stop handle and passes bytes read to events.received. On a stream end or read error it
 * calls Ended, which closes, reaps and reports the worker and may set nextStart_ so that
 * StartMissing holds back. A worker let go is reaped and reported only by the next Wait.
 */
#include "platform/base/worker_supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace marrowby::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Blocks in waitpid until the worker exits, retrying on EINTR. Any other failure, such as a child
// already reaped, gives code -1, which Describe words as "ended".
WorkerEnd Reap(WorkerId pid, bool stopping) {
  int status = 0;
  WorkerEnd end;
  while (::waitpid(pid_t(pid), &status, 0) < 0) {
    if (errno != EINTR) {
      end.code = -1;  // not ours any more: nothing to tell
      return end;
    }
  }
  end.killed = WIFSIGNALED(status);
  end.code = end.killed ? WTERMSIG(status) : WEXITSTATUS(status);
  // Only a death by SIGTERM after StopAll counts as stopped; a worker that exits with a status
  // during a stop does not.
  end.stopped = stopping && end.killed && end.code == SIGTERM;
  return end;
}

// The stop signals held back while a worker is forked, so the child never
// runs the supervisor's handler before it has undone it.
sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  return set;
}

}  // namespace

bool WorkerChannel::ReadExactly(void* data, std::size_t size, bool& atEnd) {
  auto* bytes = static_cast<char*>(data);
  std::size_t got = 0;
  atEnd = false;
  while (got < size) {
    const ssize_t n = ::read(int(read_), bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A stream that ends partway (say after 3 of 8 bytes), or a read error, leaves atEnd false.
      // Only a clean end before any byte reads as being let go.
      atEnd = n == 0 && got == 0;
      return false;
    }
    got += std::size_t(n);
  }
  return true;
}

bool WorkerChannel::Write(std::span<const FilePiece> pieces) { return WriteAll(int(write_), pieces); }

WorkerChannel TakeWorkerChannel(bool ignoreInterrupt) {
  std::signal(SIGINT, ignoreInterrupt ? SIG_IGN : SIG_DFL);
  std::signal(SIGPIPE, SIG_IGN);
  // The channel's write side is copied to a new descriptor (3 or above, closed on exec) before
  // stdout is pointed at stderr. If that copy fails, output is -1 and stdout is left alone.
  const int output = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (output >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
  return WorkerChannel(STDIN_FILENO, output);
}

std::string WorkerEnd::Describe() const {
  if (code < 0) return "ended";
  if (killed) return "was killed by signal " + std::to_string(code) + " (" + ::strsignal(code) + ")";
  return "ended with status " + std::to_string(code);
}

WorkerId CurrentWorkerId() { return ::getpid(); }

int CoresAvailable() {
  cpu_set_t set;
  // Counts the CPUs in this process's affinity mask, falls back to the online count, and never
  // returns less than 1.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

WorkerSupervisor::WorkerSupervisor(const WorkerSupervisorOptions& options, WorkerMain main,
                                   StopSignals& stop)
    : options_(options), main_(std::move(main)), stop_(stop) {}

WorkerSupervisor::~WorkerSupervisor() { Drain(); }

Result<> WorkerSupervisor::StartOne() {
  int ends[2];
  // SOCK_CLOEXEC keeps both ends out of any program a worker executes.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return Failure{std::strerror(errno)};
  }
  const sigset_t held = StopSignalSet();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (options_.endWithSupervisor) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      // If the supervisor died between fork and prctl, the death signal will never come; the child
      // has been reparented, so it leaves at once.
      if (::getppid() != parent) ::_exit(1);
    }
    stop_.ForgetInWorker(options_.workersIgnoreInterrupt);
    // A worker writes to a channel whose other end may be gone: that is a
    // failed write, not a death by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // A worker holding another's channel would keep it from seeing its end.
    for (const Worker& other : workers_) {
      if (other.channel >= 0) ::close(int(other.channel));
    }
    ::close(ends[0]);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    WorkerChannel channel(ends[1]);
    ::_exit(main_(channel));
  }
  // errno from fork is saved before sigprocmask and close can overwrite it.
  const int saved = errno;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    return Failure{std::strerror(saved)};
  }
  workers_.push_back({pid, ends[0], Clock::now(), nullptr});
  return {};
}

Result<> WorkerSupervisor::StartMissing() {
  // A negative workers option counts as 0, and no worker is started once StopAll has run.
  while (!stopping_ && workers_.size() < std::size_t(std::max(options_.workers, 0)) &&
         Clock::now() >= nextStart_) {
    if (Result<> started = StartOne(); !started) {
      // A failed start holds the next try back by restartPause; with a pause of 0, the next call
      // tries again at once.
      nextStart_ = Clock::now() + options_.restartPause;
      return started;
    }
  }
  return {};
}

WorkerSupervisor::Worker* WorkerSupervisor::Find(WorkerId id) {
  const auto it = std::find_if(workers_.begin(), workers_.end(),
                               [id](const Worker& w) { return w.id == id; });
  return it == workers_.end() ? nullptr : &*it;
}

bool WorkerSupervisor::Send(WorkerId id, std::span<const std::uint8_t> bytes) {
  const Worker* worker = Find(id);
  if (worker == nullptr || worker->channel < 0) return false;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(int(worker->channel), bytes.data() + sent, bytes.size() - sent,
                             MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += std::size_t(n);
  }
  return true;
}

void WorkerSupervisor::LetGo(WorkerId id) {
  if (Worker* worker = Find(id); worker != nullptr && worker->channel >= 0) {
    ::close(int(worker->channel));
    // The worker stays in workers_ with channel -1 until Wait reaps and reports it.
    worker->channel = -1;
  }
}

void WorkerSupervisor::StopAll() {
  stopping_ = true;
  for (const Worker& worker : workers_) ::kill(pid_t(worker.id), SIGTERM);
}

void WorkerSupervisor::Ended(std::size_t index, const WorkerEvents& events) {
  // Ended works on a copy because erase invalidates the element. Callers looping over workers_
  // therefore do not advance the index after Ended.
  Worker worker = workers_[index];
  workers_.erase(workers_.begin() + std::ptrdiff_t(index));
  if (worker.channel >= 0) ::close(int(worker.channel));
  const WorkerEnd end = Reap(worker.id, stopping_);
  // A worker that lived less than restartPause delays the next start by the pause; no delay is set
  // during a stop.
  if (!stopping_ && Clock::now() - worker.started < options_.restartPause) {
    nextStart_ = Clock::now() + options_.restartPause;
  }
  if (events.ended) events.ended(worker.id, end);
}

Result<> WorkerSupervisor::Wait(std::chrono::milliseconds timeout, const WorkerEvents& events) {
  // Workers let go since the last wait: their channel is closed; reap them.
  for (std::size_t i = 0; i < workers_.size();) {
    if (workers_[i].channel < 0) {
      Ended(i, events);
    } else {
      ++i;
    }
  }

  std::vector<pollfd> polled;
  // ids matches the first polled entries by position, because workers_ can shrink while results
  // are handled. The stop handle, when there is one, is the extra last entry and is left for the
  // caller to read.
  std::vector<WorkerId> ids;
  for (const Worker& worker : workers_) {
    polled.push_back({int(worker.channel), POLLIN, 0});
    ids.push_back(worker.id);
  }
  if (stop_.WaitHandle() >= 0) polled.push_back({int(stop_.WaitHandle()), POLLIN, 0});
  const int ready = ::poll(polled.data(), polled.size(), timeout.count() < 0 ? -1 : int(timeout.count()));
  if (ready < 0) {
    // A signal that interrupts poll counts as a wait that saw nothing.
    if (errno == EINTR) return {};
    return Failure{std::strerror(errno)};
  }

  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (polled[k].revents == 0) continue;
    // An earlier event may have let this worker go or ended it.
    const auto it = std::find_if(workers_.begin(), workers_.end(),
                                 [&](const Worker& w) { return w.id == ids[k]; });
    if (it == workers_.end() || it->channel < 0) continue;
    char buffer[16384];
    const ssize_t n = ::read(int(it->channel), buffer, sizeof buffer);
    // revents also covers POLLHUP and POLLERR; the read then returns 0 or an error, and the worker
    // is ended.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n > 0) {
      if (events.received) events.received(ids[k], std::string_view(buffer, std::size_t(n)));
      continue;
    }
    Ended(std::size_t(it - workers_.begin()), events);
  }
  // Ends workers let go from within a received or ended callback during this wait.
  for (std::size_t i = 0; i < workers_.size();) {
    if (workers_[i].channel < 0) {
      Ended(i, events);
    } else {
      ++i;
    }
  }
  return {};
}

void WorkerSupervisor::Drain() {
  for (Worker& worker : workers_) {
    if (worker.channel >= 0) ::close(int(worker.channel));
    worker.channel = -1;
  }
  // Each reap blocks until that worker exits after seeing its channel close.
  for (const Worker& worker : workers_) Reap(worker.id, stopping_);
  workers_.clear();
}

std::vector<WorkerId> WorkerSupervisor::Workers() const {
  std::vector<WorkerId> ids;
  for (const Worker& worker : workers_) ids.push_back(worker.id);
  return ids;
}

}  // namespace marrowby::platform
