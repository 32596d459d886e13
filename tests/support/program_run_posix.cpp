// Running a program through /bin/sh (POSIX).
#include "tests/support/program_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace marrowby::test {

namespace fs = std::filesystem;

// std::system returns -1 when no shell could be started, and a child ended by a signal fails
// WIFEXITED. Both map to -1, and otherwise the result is the exit code.
int ShellStatus(const std::string& command) {
  const int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

namespace {

// A file of the temporary folder, made by mkstemp, removed at the end.
class CaptureFile {
 public:
  CaptureFile() {
    std::string name = (fs::temp_directory_path() / "marrowby-run-XXXXXX").string();
    // mkstemp fills in the XXXXXX in place and creates the file, so the name is reserved. The
    // descriptor is closed because the shell reopens the file by name. On failure path_ stays
    // empty, which RunProgram checks.
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) {
      ::close(fd);
      path_ = name;
    }
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;
  ~CaptureFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

ProgramRun RunProgram(const std::string& program, const fs::path& folder,
                      const std::vector<std::string>& args, const std::string& prefix,
                      const std::string& stdoutTo) {
  const CaptureFile out, err;
  ProgramRun run;
  if (out.path().empty() || err.path().empty()) {
    ADD_FAILURE() << "cannot make a file to capture the output of " << program;
    return run;
  }
  // LeakSanitizer's report of suppressed leaks (the font cache) would add to
  // standard error.
  std::string command =
      "export LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\"; cd " +
      ShellQuote(folder.string()) + " && " + prefix + ShellQuote(program);
  // Each argument is quoted, while `prefix` was appended unquoted so that it runs as shell text
  // ahead of the program.
  for (const auto& arg : args) command += " " + ShellQuote(arg);
  command += " >" + ShellQuote(stdoutTo.empty() ? out.path() : stdoutTo) + " 2>" +
             ShellQuote(err.path());
  run.status = ShellStatus(command);
  // The captures are read only after the shell has returned. When stdoutTo redirects standard
  // output, the out file stays empty.
  run.out = ReadFileBytes(out.path());
  run.err = ReadFileBytes(err.path());
  return run;
}

}  // namespace marrowby::test
