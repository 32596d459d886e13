// Running a program on Windows: no shell, so no prefix; started through
// ChildProcess in the folder, its output read from a pipe and its standard
// error captured in a file put in place of this program's for the start.
#include "tests/support/program_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/base/child_process.h"

namespace marrowby::test {

namespace fs = std::filesystem;

int ShellStatus(const std::string& command) { return std::system(command.c_str()); }

namespace {

// While it lives, the C runtime descriptor `fd` (and so the standard handle
// a child inherits) is the file at path.
class StreamInFile {
 public:
  StreamInFile(int fd, const fs::path& path) : fd_(fd) {
    std::fflush(nullptr);
    saved_ = ::_dup(fd);
    const int file = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    ok_ = saved_ >= 0 && file >= 0 && ::_dup2(file, fd) == 0;
    if (file >= 0) ::_close(file);
  }
  StreamInFile(const StreamInFile&) = delete;
  StreamInFile& operator=(const StreamInFile&) = delete;
  ~StreamInFile() {
    if (saved_ >= 0) {
      ::_dup2(saved_, fd_);
      ::_close(saved_);
    }
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  int saved_ = -1;
  bool ok_ = false;
};

}  // namespace

ProgramRun RunProgram(const std::string& program, const fs::path& folder,
                      const std::vector<std::string>& args, const std::string& prefix,
                      const std::string& stdoutTo) {
  ProgramRun run;
  if (!prefix.empty()) {
    ADD_FAILURE() << "no shell on Windows for the prefix " << prefix;
    return run;
  }
  const fs::path errPath = fs::temp_directory_path() / ("marrowby-run-err-" + std::to_string(::_getpid()));
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());

  std::error_code error;
  const fs::path here = fs::current_path(error);
  fs::current_path(folder, error);
  if (error) {
    ADD_FAILURE() << "cannot go into " << folder << ": " << error.message();
    return run;
  }
  {
    const StreamInFile err(2, errPath);
    std::optional<StreamInFile> out;
    if (!stdoutTo.empty()) out.emplace(1, fs::path(reinterpret_cast<const char8_t*>(stdoutTo.c_str())));
    platform::Result<platform::ChildProcess> child =
        platform::ChildProcess::Start(program, argv, {false, stdoutTo.empty()});
    fs::current_path(here, error);
    if (!child || !err.ok()) {
      ADD_FAILURE() << "cannot run " << program << ": " << (child ? "no capture" : child.reason());
      return run;
    }
    if (child.value().output() >= 0) {
      char buffer[65536];
      for (int n; (n = ::_read(child.value().output(), buffer, sizeof buffer)) > 0;) {
        run.out.append(buffer, std::size_t(n));
      }
    }
    const platform::Result<int> status = child.value().Wait();
    run.status = status ? status.value() : -1;
  }
  run.err = ReadFileBytes(errPath);
  fs::remove(errPath, error);
  return run;
}

}  // namespace marrowby::test
