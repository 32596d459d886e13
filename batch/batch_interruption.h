#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP while a batch runs: noted instead of
// ending the process, so that the batch stops handing out rows, lets its
// workers finish the cards they are writing, and lists the rows not made.
// Once that is told, the process ends by the signal after all, as if it
// had not been caught: a shell script running the batch stops too.
#include "platform/base/unique_fd.h"

namespace marrowby {

class BatchInterruption {
 public:
  // Catches the three signals for as long as the object lives (one at a
  // time in a process).
  BatchInterruption();
  ~BatchInterruption();
  BatchInterruption(const BatchInterruption&) = delete;
  BatchInterruption& operator=(const BatchInterruption&) = delete;

  // Readable once a signal came; for poll().
  int fd() const { return read_.get(); }
  // Reads what fd() holds; how many signals came so far.
  int Count();
  // The first signal caught; 0 when none.
  static int Signal();

  // In a forked worker: the handlers and the descriptors go, Ctrl-C is
  // ignored (the terminal sends it to the workers too; the batch decides),
  // SIGTERM and SIGHUP are default again.
  void ForgetInWorker();

  // Ends the process by the first signal caught, when one was.
  static void EndBySignal();

 private:
  platform::UniqueFd read_;
  int count_ = 0;
};

}  // namespace marrowby
