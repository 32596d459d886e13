/*
 * Runs the supervisor on Windows, where each worker is this program started again with pipes on
 * its standard input and output. StartOne launches the child and a reader thread (ReadInto) that
 * copies the child's output into the shared WorkerInbox and posts an empty message when the pipe
 * ends. Wait takes what the inbox holds and waits on its event and the stop handle only when
 * nothing is pending. It passes bytes to events.received and treats an empty message as the
 * worker's end. Ended joins the reader, waits for the child, drops its leftover messages and may
 * delay the next start.
 */
#include "platform/base/worker_supervisor.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/base/child_process.h"
#include "platform/base/module_path.h"
#include "platform/base/unique_fd.h"

namespace marrowby::platform {

// Anonymous pipes cannot be waited on with the process handles, so each
// worker's output is read by a thread of its own into one inbox, and Wait
// waits on the inbox's event and the stop event.
struct WorkerProcess {
  explicit WorkerProcess(ChildProcess started) : child(std::move(started)) {}
  ChildProcess child;
  std::thread reader;
  // Set before Kill, so Reap reports the worker as killed and stopped whatever exit code the
  // termination leaves.
  bool terminated = false;  // by StopAll
};

struct WorkerInbox {
  // The event is auto-reset and starts unset. If CreateEventW fails, event stays null and every
  // StartOne refuses.
  WorkerInbox() : event(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~WorkerInbox() {
    if (event != nullptr) ::CloseHandle(event);
  }
  WorkerInbox(const WorkerInbox&) = delete;
  WorkerInbox& operator=(const WorkerInbox&) = delete;

  void Post(WorkerId id, std::string bytes) {
    {
      const std::lock_guard lock(mutex);
      messages.emplace_back(id, std::move(bytes));
    }
    ::SetEvent(event);
  }
  void Forget(WorkerId id) {
    const std::lock_guard lock(mutex);
    // Drops every pending message for the id, including its end marker.
    std::erase_if(messages, [id](const auto& message) { return message.first == id; });
  }
  std::deque<std::pair<WorkerId, std::string>> Take() {
    const std::lock_guard lock(mutex);
    // Hands over everything pending at once and leaves the queue empty.
    return std::exchange(messages, {});
  }

  HANDLE event;  // auto reset: set after each Post
  std::mutex mutex;
  std::deque<std::pair<WorkerId, std::string>> messages;  // empty bytes: the stream ended
};

namespace {

using Clock = std::chrono::steady_clock;

// _get_osfhandle maps a C runtime descriptor to the pipe's Windows handle.
HANDLE HandleOf(std::intptr_t fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(int(fd))); }

// An exit code in the NTSTATUS error range is a crash (an access violation
// is 0xC0000005), not a status the program chose.
bool IsException(DWORD code) { return code >= 0xC0000000u; }

void ReadInto(WorkerInbox& inbox, WorkerId id, int fd) {
  const HANDLE pipe = HandleOf(fd);
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    // A failed read (the child's output closed) or a zero-byte read ends the loop. A posted chunk
    // is therefore never empty, so the empty post after the loop clearly marks the end.
    if (!::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    inbox.Post(id, std::string(buffer, got));
  }
  inbox.Post(id, {});
}

WorkerEnd Reap(WorkerProcess& process) {
  // The reader is joined first, so everything it read is in the inbox before Ended forgets the id.
  // This blocks until the reader's reads on the pipe stop.
  if (process.reader.joinable()) process.reader.join();
  process.child.CloseInput();
  WorkerEnd end;
  const Result<int> status = process.child.Wait();
  if (!status) {
    end.code = -1;
    return end;
  }
  const DWORD code = DWORD(status.value());
  // Example: an exit code of 0xC0000005 reads as killed, while an exit code of 3 reads as a plain
  // status.
  end.killed = process.terminated || IsException(code);
  end.code = int(code);
  end.stopped = process.terminated;
  return end;
}

}  // namespace

bool WorkerChannel::ReadExactly(void* data, std::size_t size, bool& atEnd) {
  auto* bytes = static_cast<char*>(data);
  std::size_t got = 0;
  atEnd = false;
  while (got < size) {
    DWORD n = 0;
    // ReadFile takes a DWORD count, so each call asks for at most 1 GiB and the loop gathers the
    // rest.
    const DWORD want = DWORD(std::min<std::size_t>(size - got, 1u << 30));
    const bool read = ::ReadFile(HandleOf(read_), bytes + got, want, &n, nullptr);
    if (!read || n == 0) {
      // On an anonymous pipe, the writer's close shows as ERROR_BROKEN_PIPE. Only that, or a
      // zero-byte read, before any byte counts as atEnd.
      atEnd = got == 0 && (read || ::GetLastError() == ERROR_BROKEN_PIPE);
      return false;
    }
    got += n;
  }
  return true;
}

bool WorkerChannel::Write(std::span<const FilePiece> pieces) { return WriteAll(int(write_), pieces); }

WorkerChannel TakeWorkerChannel(bool ignoreInterrupt) {
  // The console's Ctrl-C reaches every process on it: the supervisor decides.
  ::SetConsoleCtrlHandler(nullptr, ignoreInterrupt ? TRUE : FALSE);
  const HANDLE process = ::GetCurrentProcess();
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  ::DuplicateHandle(process, ::GetStdHandle(STD_INPUT_HANDLE), process, &input, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  ::DuplicateHandle(process, ::GetStdHandle(STD_OUTPUT_HANDLE), process, &output, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  // A failed duplicate gives -1 for that side.
  const int read = input != nullptr ? ::_open_osfhandle(intptr_t(input), _O_RDONLY | _O_BINARY) : -1;
  const int write = output != nullptr ? ::_open_osfhandle(intptr_t(output), _O_WRONLY | _O_BINARY) : -1;
  // The originals now point at standard error / nothing.
  std::fflush(stdout);
  ::_dup2(2, 1);
  ::SetStdHandle(STD_OUTPUT_HANDLE, ::GetStdHandle(STD_ERROR_HANDLE));
  return WorkerChannel(read, write);
}

std::string WorkerEnd::Describe() const {
  // Only a failed wait leaves code negative without killed. An exception code is negative as an
  // int but is marked killed, so it is worded below.
  if (code < 0 && !killed) return "ended";
  if (stopped) return "was terminated";
  if (killed) {
    char hex[16];
    // The code is shown as the 32-bit unsigned value, so 0xC0000005 stays readable rather than
    // appearing as a negative number.
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(DWORD(code)));
    return std::string("was ended by exception ") + hex;
  }
  return "ended with status " + std::to_string(code);
}

WorkerId CurrentWorkerId() { return static_cast<WorkerId>(GetCurrentProcessId()); }

int CoresAvailable() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    // Counts the processors in the process's affinity mask, falls back to the system's processor
    // count, and never returns less than 1.
    return std::max(1, std::popcount(static_cast<unsigned long long>(process)));
  }
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return std::max(1, int(info.dwNumberOfProcessors));
}

WorkerSupervisor::WorkerSupervisor(const WorkerSupervisorOptions& options, WorkerMain main,
                                   StopSignals& stop)
    : options_(options), main_(std::move(main)), stop_(stop),
      inbox_(std::make_shared<WorkerInbox>()) {}

WorkerSupervisor::~WorkerSupervisor() { Drain(); }

Result<> WorkerSupervisor::StartOne() {
  // The constructor does not report a failed event, so each start refuses instead.
  if (inbox_->event == nullptr) return Failure{"cannot make an event to wait on"};
  const Result<std::string> program = ExecutablePath();
  if (!program) return Failure{program.reason()};
  // The child's argument list is the program path followed by workerArguments, which the program's
  // main() looks for first.
  std::vector<std::string> arguments{program.value()};
  arguments.insert(arguments.end(), options_.workerArguments.begin(), options_.workerArguments.end());
  // Each worker's pipes are inherited by it alone (ChildProcess lists them),
  // so one worker never holds another's channel open.
  Result<ChildProcess> started = ChildProcess::Start(program.value(), arguments, {true, true});
  if (!started) return Failure{started.reason()};
  auto process = std::make_shared<WorkerProcess>(std::move(started.value()));
  // The worker's id is its process id, the same value CurrentWorkerId returns in the child.
  const WorkerId id = process->child.ProcessId();
  const int output = process->child.output();
  try {
    process->reader = std::thread(ReadInto, std::ref(*inbox_), id, output);
  } catch (const std::system_error&) {
    process->child.Kill();  // and waited for by its destructor
    return Failure{"cannot start a thread to read the worker"};
  }
  // channel holds the child's input descriptor, the supervisor's writing end. The ChildProcess
  // owns it, so LetGo and Drain close it through CloseInput.
  workers_.push_back({id, process->child.input(), Clock::now(), std::move(process)});
  return {};
}

Result<> WorkerSupervisor::StartMissing() {
  while (!stopping_ && workers_.size() < std::size_t(std::max(options_.workers, 0)) &&
         Clock::now() >= nextStart_) {
    if (Result<> started = StartOne(); !started) {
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
  return WriteAll(int(worker->channel), bytes.data(), bytes.size());
}

void WorkerSupervisor::LetGo(WorkerId id) {
  if (Worker* worker = Find(id); worker != nullptr && worker->channel >= 0) {
    // Closing the child's standard input ends its ReadExactly with atEnd. Channel -1 makes the
    // next Wait reap and report it.
    worker->process->child.CloseInput();
    worker->channel = -1;
  }
}

void WorkerSupervisor::StopAll() {
  stopping_ = true;
  for (const Worker& worker : workers_) {
    worker.process->terminated = true;
    worker.process->child.Kill();
  }
}

void WorkerSupervisor::Ended(std::size_t index, const WorkerEvents& events) {
  // The worker is moved out before erase; the shared WorkerProcess keeps the child and reader
  // alive through Reap.
  Worker worker = std::move(workers_[index]);
  workers_.erase(workers_.begin() + std::ptrdiff_t(index));
  const WorkerEnd end = Reap(*worker.process);
  inbox_->Forget(worker.id);  // its reader is done: nothing of it may reach a later worker with its id
  if (!stopping_ && Clock::now() - worker.started < options_.restartPause) {
    nextStart_ = Clock::now() + options_.restartPause;
  }
  if (events.ended) events.ended(worker.id, end);
}

Result<> WorkerSupervisor::Wait(std::chrono::milliseconds timeout, const WorkerEvents& events) {
  const auto endLetGo = [&] {
    for (std::size_t i = 0; i < workers_.size();) {
      if (workers_[i].channel < 0) {
        Ended(i, events);
      } else {
        ++i;
      }
    }
  };
  endLetGo();

  // Pending messages are handled without waiting, so a timeout of 0 still delivers them.
  std::deque<std::pair<WorkerId, std::string>> messages = inbox_->Take();
  if (messages.empty()) {
    HANDLE waited[2] = {inbox_->event, nullptr};
    DWORD count = 1;
    // The stop handle is waited on only when the StopSignals has one; it wakes the wait but is not
    // read here.
    if (stop_.WaitHandle() != -1) waited[count++] = reinterpret_cast<HANDLE>(stop_.WaitHandle());
    const DWORD result = ::WaitForMultipleObjects(
        count, waited, FALSE, timeout.count() < 0 ? INFINITE : DWORD(timeout.count()));
    if (result == WAIT_FAILED) return Failure{"cannot wait for the workers"};
    // After a timeout or a stop request this is usually empty, and Wait returns with nothing
    // reported.
    messages = inbox_->Take();
  }

  for (auto& [id, bytes] : messages) {
    // An earlier event may have let this worker go or ended it: what it sent
    // after that is dropped, as a closed socket drops it on POSIX.
    const auto it = std::find_if(workers_.begin(), workers_.end(),
                                 [&](const Worker& w) { return w.id == id; });
    if (it == workers_.end() || it->channel < 0) continue;
    // A non-empty entry is bytes; an empty one is the reader's end marker.
    if (!bytes.empty()) {
      if (events.received) events.received(id, bytes);
      continue;
    }
    Ended(std::size_t(it - workers_.begin()), events);
  }
  // Ends workers let go from within callbacks during this pass.
  endLetGo();
  return {};
}

void WorkerSupervisor::Drain() {
  for (Worker& worker : workers_) {
    worker.process->child.CloseInput();
    worker.channel = -1;
  }
  // Each Reap joins that worker's reader, so it blocks until the child's output closes, normally
  // as the child exits after its input ends.
  for (Worker& worker : workers_) Reap(*worker.process);
  workers_.clear();
  // Discards whatever the readers posted, since Drain reports nothing.
  if (inbox_) inbox_->Take();
}

std::vector<WorkerId> WorkerSupervisor::Workers() const {
  std::vector<WorkerId> ids;
  for (const Worker& worker : workers_) ids.push_back(worker.id);
  return ids;
}

}  // namespace marrowby::platform
