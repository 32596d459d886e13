/*
 * Tests LaunchProgram with small shell scripts written into a scratch folder. One script writes
 * its argument count and arguments into a file beside itself and exits 7; another reports its own
 * pid through a file. When a pid out-parameter is given, the test reaps the child itself through
 * Reap. Without one, the test checks that nothing is left unreaped. Missing, non-executable or
 * interpreter-less programs, folders, and null or empty names must all fail.
 */
#include "sysservices/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/base/utf.h"
#include "tests/sysservices/test_support.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;
using platform::Utf8ToUtf16;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Returns the child's exit code, or -1 when waitpid fails or the child did not exit normally.
int Reap(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True while a child of this process has ended but not been reaped.
bool HasZombieChild() {
  // WNOWAIT looks without reaping and WNOHANG returns at once; si_pid stays 0 in the zeroed info
  // when no child has ended.
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().string().empty());
    // Records how it was called: the argument count, then each argument.
    script_ = dir_.File("record-args");
    // Writes $# and then each argument on a line of its own into $0.out; the exit code 7 lets Reap
    // show that the pid belongs to this script.
    std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.out\"\nexit 7\n";
    ASSERT_EQ(chmod(script_.c_str(), 0755), 0);
  }

  test::ScratchFolder dir_;
  std::string script_;
};

TEST_F(LaunchTest, ParametersArriveAsOneArgumentUninterpreted) {
  struct Case {
    const char16_t* parameters;
    std::string recorded;
  };
  const std::string pwned = dir_.File("pwned");
  // Separators, command substitution, backquotes, globs, %-variables and quotes: if any of them
  // were interpreted, the file pwned would appear.
  const std::u16string hostile =
      Utf8ToUtf16("silent; touch " + pwned + " $(touch " + pwned + ") `id` * %PATH% \"q\" '");
  // nullptr passes no argument at all, giving count 0, while an empty string passes one empty
  // argument, giving count 1 and an empty line.
  const Case cases[] = {
      {nullptr, "0\n"},
      {u"silent", "1\nsilent\n"},
      {u"", "1\n\n"},
      {u"two words", "1\ntwo words\n"},
      {hostile.c_str(), "1\n" + platform::Utf16ToUtf8(hostile) + "\n"},
      {u"更新 程序", "1\n更新 程序\n"},
  };
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    [&] {
      // Removing the earlier output first keeps a case whose script never ran from passing on an
      // old file.
      fs::remove(script_ + ".out");
      pid_t pid = 0;
      ASSERT_TRUE(LaunchProgram(Utf8ToUtf16(script_).c_str(), c.parameters, true, &pid));
      ASSERT_GT(pid, 0);
      EXPECT_EQ(Reap(pid), 7) << "the id handed out is the program's own";
      EXPECT_EQ(ReadFile(script_ + ".out"), c.recorded);
    }();
  }
  EXPECT_FALSE(fs::exists(pwned));
}

TEST_F(LaunchTest, WithoutAnIdTheChildLeavesNoZombie) {
  // The program tells its id through a file, since the launcher keeps none.
  const std::string marker = dir_.File("pid");
  const std::string program = dir_.File("tell-pid");
  // The script writes .tmp and then renames it, so once the marker exists it holds the whole pid
  // line.
  std::ofstream(program) << "#!/bin/sh\necho $$ > '" << marker << ".tmp'\nmv '" << marker
                         << ".tmp' '" << marker << "'\n";
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);

  ASSERT_TRUE(LaunchProgram(Utf8ToUtf16(program).c_str(), nullptr, false, nullptr));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string pid = ReadFile(marker).substr(0, ReadFile(marker).find('\n'));
  ASSERT_FALSE(pid.empty()) << "the program did not run";
  // Once it ends it must be reaped: its /proc entry goes. A zombie keeps it.
  const std::string entry = "/proc/" + pid;
  // Uses the same 5 s deadline as the wait for the marker.
  while (fs::exists(entry) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(entry)) << "process " << pid << " left behind";
  // Also no other child of the test process may be ended and unreaped.
  EXPECT_FALSE(HasZombieChild());
}

TEST_F(LaunchTest, ProgramsThatCannotStartFail) {
  const std::string plain = dir_.File("not-executable");
  std::ofstream(plain) << "#!/bin/sh\nexit 0\n";
  const std::string noInterpreter = dir_.File("no-shebang");
  std::ofstream(noInterpreter) << "echo would need a shell\n";
  // This file is executable but has no #! line, and launching it must still fail.
  chmod(noInterpreter.c_str(), 0755);
  pid_t pid = -1;
  for (const std::string& file :
       {std::string(dir_.File("missing")), plain, noInterpreter, dir_.path().string()}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(LaunchProgram(Utf8ToUtf16(file).c_str(), nullptr, true, &pid));
  }
  // No failed launch may write the pid out-parameter, so it keeps its -1.
  EXPECT_EQ(pid, -1);
  EXPECT_FALSE(LaunchProgram(nullptr, u"x", true, &pid));
  EXPECT_FALSE(LaunchProgram(u"", nullptr, true, &pid));

  // A bare name is looked up on PATH.
  ASSERT_TRUE(LaunchProgram(u"true", nullptr, true, &pid));
  EXPECT_EQ(Reap(pid), 0);
}

}  // namespace
}  // namespace marrowby
