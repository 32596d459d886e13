#include "platform/base/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace marrowby::platform {
namespace {

// Console control events as the C runtime's signal numbers, so that
// Signal() reads the same on both systems where a number exists.
int SignalOfEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    default: return SIGTERM;  // the console closes, the user logs off, the system shuts down
  }
}

std::atomic<int> firstSignal{0};
std::atomic<int> requests{0};
HANDLE wakeEvent = nullptr;  // manual reset: set by the handler, reset by Count()

BOOL WINAPI NoteEvent(DWORD event) {
  int none = 0;
  firstSignal.compare_exchange_strong(none, SignalOfEvent(event));
  requests.fetch_add(1);
  if (wakeEvent != nullptr) ::SetEvent(wakeEvent);
  // Handled: the process goes on and stops by itself. (For a closing console
  // Windows still ends it once the handler returns.)
  return TRUE;
}

}  // namespace

StopSignals::StopSignals() {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return;  // then the events act as usual
  wakeEvent = event;
  if (!::SetConsoleCtrlHandler(NoteEvent, TRUE)) {
    ::CloseHandle(event);
    wakeEvent = nullptr;
    return;
  }
  read_ = reinterpret_cast<std::intptr_t>(event);
}

StopSignals::~StopSignals() {
  if (read_ == -1) return;
  ::SetConsoleCtrlHandler(NoteEvent, FALSE);
  wakeEvent = nullptr;
  ::CloseHandle(reinterpret_cast<HANDLE>(read_));
}

int StopSignals::Count() {
  if (read_ == -1) return count_;
  // Reset before reading the count: a request that comes in between sets the
  // event again and is counted by the next call.
  ::ResetEvent(reinterpret_cast<HANDLE>(read_));
  count_ = requests.load();
  return count_;
}

int StopSignals::Signal() { return firstSignal.load(); }

void StopSignals::ForgetInWorker(bool ignoreInterrupt) {
  // A worker on Windows is a program started anew, not a copy: this only
  // matters to one that made a StopSignals before it knew it was a worker.
  if (read_ != -1) {
    ::SetConsoleCtrlHandler(NoteEvent, FALSE);
    wakeEvent = nullptr;
    ::CloseHandle(reinterpret_cast<HANDLE>(read_));
    read_ = -1;
  }
  ::SetConsoleCtrlHandler(nullptr, ignoreInterrupt ? TRUE : FALSE);
}

void StopSignals::EndBySignal() {
  if (firstSignal.load() == 0) return;
  // As the default handler ends a process on Ctrl-C, with the status a shell
  // or a parent reads as "interrupted".
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace marrowby::platform
