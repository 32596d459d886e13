/*
 * Starts a program on POSIX through posix_spawnp, with no shell in between. SpawnAttributes wraps
 * a posix_spawnattr_t so that the child begins with an empty signal mask and every signal at its
 * default action. LaunchProgram either hands the child's pid to the caller or reaps it on a
 * detached thread. PathForLaunch makes a bare file name point at the current folder, so that PATH
 * is never searched for it.
 */
#include "sysservices/launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/utf.h"

// The child is given this process's own environment.
extern char** environ;

namespace marrowby {
namespace {

class SpawnAttributes {
 public:
  // A failed init leaves ok_ false; ResetSignals then fails, so the spawn never goes ahead with
  // attributes that were not set up.
  SpawnAttributes() { ok_ = posix_spawnattr_init(&attr_) == 0; }
  ~SpawnAttributes() {
    if (ok_) posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // The program starts with no blocked signals and every signal at its
  // default action, whatever this process has set up for itself.
  bool ResetSignals() {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    return ok_ && posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
           posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  }
  const posix_spawnattr_t* Get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
  bool ok_ = false;
};

}  // namespace

bool LaunchProgram(const char16_t* file, const char16_t* parameters, bool /*show*/,
                   LaunchedProcess* outProcess) {
  if (file == nullptr || file[0] == u'\0') return false;
  std::string program = platform::Utf16ToUtf8(file);
  std::string argument = parameters != nullptr ? platform::Utf16ToUtf8(parameters) : "";
  // The program text doubles as argv[0]. Parameters become argv[1] whenever they are non-null, so
  // an empty string still passes one empty argument, while null passes none.
  std::vector<char*> argv = {program.data()};
  if (parameters != nullptr) argv.push_back(argument.data());
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  if (!attributes.ResetSignals()) return false;
  pid_t pid = 0;
  // posix_spawnp reports a program that cannot be executed (missing, not
  // executable) as its own result.
  if (posix_spawnp(&pid, program.c_str(), nullptr, attributes.Get(), argv.data(), environ) != 0) {
    return false;
  }
  if (outProcess != nullptr) {
    *outProcess = pid;
  } else {
    // Without this thread the ended child would stay a zombie. waitpid is retried only while a
    // signal interrupts it.
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return true;
}

bool PathForLaunch(const char16_t* path, char16_t* out, std::size_t capacity) {
  if (path == nullptr || out == nullptr || capacity == 0) return false;
  std::u16string full(path);
  // Without a '/', posix_spawnp would search PATH; "tool" becomes "./tool".
  if (full.find(u'/') == std::u16string::npos) full.insert(0, u"./");
  // Room is needed for the terminator too: "./tool" is 6 characters, so capacity must be at least
  // 7.
  if (full.size() >= capacity) return false;
  full.copy(out, full.size());
  out[full.size()] = u'\0';
  return true;
}

}  // namespace marrowby
