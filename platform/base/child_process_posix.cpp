/*
 * Starts a child with posix_spawn, connects optional pipes to its standard input and output, and
 * tracks it by pid. Both pipe ends are close-on-exec; only the copies that dup2 puts on
 * descriptors 0 and 1 pass to the child. Start keeps our ends in input_ and output_. Release
 * closes them, then kills and reaps a child not yet waited for.
 */
#include "platform/base/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/unique_fd.h"

// Passed to posix_spawn so the child gets this process's environment.
extern char** environ;

namespace marrowby::platform {
namespace {

// Destroys the spawn file actions on every return from Start, failed or not.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

bool MakePipe(UniqueFd* read, UniqueFd* write) {
  int ends[2];
  // O_CLOEXEC on both ends keeps them out of this child, and any other, except as the dup2 copies.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  read->reset(ends[0]);
  write->reset(ends[1]);
  return true;
}

}  // namespace

Result<ChildProcess> ChildProcess::Start(const std::string& program,
                                         std::span<const std::string> arguments,
                                         ChildPipes pipes) {
  UniqueFd inputRead, inputWrite, outputRead, outputWrite;
  if ((pipes.input && !MakePipe(&inputRead, &inputWrite)) ||
      (pipes.output && !MakePipe(&outputRead, &outputWrite))) {
    return Failure{std::string("cannot make a pipe: ") + std::strerror(errno)};
  }
  FileActions files;
  // dup2 clears close-on-exec on the copy only: the child keeps these.
  if (pipes.input) posix_spawn_file_actions_adddup2(&files.actions, inputRead.get(), 0);
  if (pipes.output) posix_spawn_file_actions_adddup2(&files.actions, outputWrite.get(), 1);

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno. The argv pointers point into
  // arguments, which outlives the call.
  const int error = ::posix_spawn(&pid, program.c_str(), &files.actions, nullptr, argv.data(), environ);
  if (error != 0) return Failure{"cannot start " + program + ": " + std::strerror(error)};

  // The child's ends (inputRead, outputWrite) close when Start returns. Only the child then holds
  // them, so it reads end of file once input_ is closed.
  ChildProcess child;
  child.process_ = pid;
  child.input_ = inputWrite.release();
  child.output_ = outputRead.release();
  return child;
}

long long ChildProcess::ProcessId() const { return process_; }

void ChildProcess::CloseInput() {
  if (input_ >= 0) CloseDescriptor(input_);
  input_ = -1;
}

Result<int> ChildProcess::Wait() {
  if (process_ == 0) return Failure{"no child to wait for"};
  int status = 0;
  pid_t ended;
  do {
    ended = ::waitpid(pid_t(process_), &status, 0);
  } while (ended < 0 && errno == EINTR);
  if (ended < 0) return Failure{std::string("cannot wait for the child: ") + std::strerror(errno)};
  // Cleared so that a second Wait fails and Release does not reap again. A child ended by Kill's
  // SIGKILL (9) gives 137.
  process_ = 0;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

void ChildProcess::Kill() {
  if (process_ != 0) ::kill(pid_t(process_), SIGKILL);
}

void ChildProcess::Release() {
  CloseInput();
  if (output_ >= 0) CloseDescriptor(output_);
  output_ = -1;
  if (process_ != 0) {
    Kill();
    (void)Wait();
  }
}

}  // namespace marrowby::platform
