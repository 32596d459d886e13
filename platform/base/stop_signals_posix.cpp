/*
 * Catches SIGINT, SIGTERM and SIGHUP with a handler that keeps the first signal and writes one
 * byte per request into a non-blocking pipe whose read end is the wait handle. Count drains that
 * pipe into count_. The destructor restores the saved actions. EndBySignal raises the first signal
 * again with its default action.
 */
#include "platform/base/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

namespace marrowby::platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler changes it only while it is 0, so it keeps the first signal.
volatile std::sig_atomic_t firstSignal = 0;
int wakeFd = -1;  // the pipe's write end, for the handler
struct sigaction saved[std::size(kSignals)];

extern "C" void NoteSignal(int signal) {
  const int savedErrno = errno;
  if (firstSignal == 0) firstSignal = signal;
  const char byte = 1;
  // The pipe is non-blocking: when it is full the byte is dropped instead of the handler hanging,
  // and the read end stays readable.
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then signals act as usual
  read_ = ends[0];
  wakeFd = ends[1];
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(kSignals[i], &action, &saved[i]);
  }
}

StopSignals::~StopSignals() {
  if (wakeFd >= 0) {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &saved[i], nullptr);
    ::close(wakeFd);
    wakeFd = -1;
  }
  if (read_ >= 0) ::close(int(read_));
}

int StopSignals::Count() {
  char bytes[64];
  ssize_t n = 0;
  while (read_ >= 0 && (n = ::read(int(read_), bytes, sizeof bytes)) > 0) count_ += int(n);
  return count_;
}

int StopSignals::Signal() { return firstSignal; }

void StopSignals::ForgetInWorker(bool ignoreInterrupt) {
  std::signal(SIGINT, ignoreInterrupt ? SIG_IGN : SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  if (wakeFd >= 0) ::close(wakeFd);
  wakeFd = -1;
  if (read_ >= 0) ::close(int(read_));
  read_ = -1;
}

void StopSignals::EndBySignal() {
  const int signal = firstSignal;
  if (signal == 0) return;
  // With the default action back and the signal unblocked, the raise ends the process as an
  // uncaught signal would.
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
}

}  // namespace marrowby::platform
