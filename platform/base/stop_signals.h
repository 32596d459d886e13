#pragma once
// A request to stop, from outside (Ctrl-C, SIGTERM, SIGHUP on POSIX; a
// console control event on Windows): noted instead of ending the process,
// so that a supervisor can stop handing out work, let its workers finish
// and say what was left. Once that is told, the process may end by the
// signal after all, as if it had not been caught (a shell script running
// it stops too).
#include <cstdint>

namespace marrowby::platform {

class StopSignals {
 public:
  // Catches the signals for as long as the object lives (one at a time in a
  // process). When they cannot be caught they act as usual.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // How many stop requests came so far.
  int Count();
  // The first signal caught; 0 when none.
  static int Signal();
  // Ends the process by the first signal caught, when one was.
  static void EndBySignal();

  // For the worker supervisor: what becomes readable (POSIX: a descriptor)
  // once a request came; -1 when the signals are not caught.
  std::intptr_t WaitHandle() const { return read_; }
  // In a worker started by fork: the handlers and the descriptors go; the
  // interrupt (Ctrl-C) is ignored when ignoreInterrupt (the terminal sends
  // it to the whole process group: the supervisor decides), default again
  // otherwise; SIGTERM and SIGHUP are default again.
  void ForgetInWorker(bool ignoreInterrupt);

 private:
  std::intptr_t read_ = -1;
  int count_ = 0;
};

}  // namespace marrowby::platform
