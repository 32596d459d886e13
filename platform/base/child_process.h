#pragma once
// A program started as a child process, with its standard input and output
// as pipes when asked, waited for once. posix_spawn on POSIX; CreateProcessW
// on Windows, where a program gets one command line instead of an argv and
// splits it itself by the C runtime's rules, so the arguments are quoted
// for those rules (QuoteWindowsArgument) and reach it exactly as given.
//
// Only the pipes and the three standard streams pass to the child: on POSIX
// every other descriptor is close-on-exec; on Windows the handles inherited
// are listed one by one (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), so a handle
// another thread made inheritable for its own child never leaks into this
// one. No shell is involved anywhere.
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace marrowby::platform {

struct ChildPipes {
  bool input = false;   // the child's standard input is a pipe from us
  bool output = false;  // its standard output is a pipe to us
};

class ChildProcess {
 public:
  // Starts the program file `program` (a path, never searched for) with
  // `arguments` as its argv (arguments[0] is its name for itself). Streams
  // not piped, and standard error, are this process's.
  static Result<ChildProcess> Start(const std::string& program,
                                    std::span<const std::string> arguments, ChildPipes pipes);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child not yet waited for is killed and waited for: none outlives its
  // owner unseen, and none is left a zombie.
  ~ChildProcess();

  // Descriptors of our ends of the pipes (C runtime descriptors on
  // Windows, for WriteAll and read/_read); -1 when not piped or closed.
  int input() const { return input_; }
  int output() const { return output_; }
  // Closes our end of the child's input: the child reads end of file.
  void CloseInput();
  // The child's process id; 0 once waited for.
  long long ProcessId() const;

  // Waits for the child to end and gives its exit status; a child ended by
  // a signal (POSIX) gives 128 + the signal's number, as a shell says.
  Result<int> Wait();
  // Ends the child at once (SIGKILL; TerminateProcess with status 1).
  void Kill();

 private:
  ChildProcess() = default;
  void Release();

  long long process_ = 0;  // the pid, or the process HANDLE's value; 0 when none
  int input_ = -1;
  int output_ = -1;
};

// One argument written so that the Microsoft C runtime (and
// CommandLineToArgvW) reads it back unchanged: as it is when it holds no
// space, tab, newline, vertical tab or '"' and is not empty; otherwise in
// double quotes, with each '"' escaped by a backslash and the backslashes
// right before a '"' or the closing quote doubled. Other backslashes stay
// single, so a path reads as it is.
std::string QuoteWindowsArgument(std::string_view argument);

// The arguments quoted and joined with single spaces: a command line.
std::string WindowsCommandLine(std::span<const std::string> arguments);

}  // namespace marrowby::platform
