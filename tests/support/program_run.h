#pragma once
// Runs a built program as a user would, through /bin/sh in a scratch folder,
// and compares what it did with a table of expected runs.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace marrowby::test {

// `arg` as one word of a shell command.
std::string ShellQuote(const std::string& arg);

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// The exit status of a shell command; -1 when it did not exit (a signal).
int ShellStatus(const std::string& command);

struct ProgramRun {
  int status = -1;  // -1: it did not exit (a signal)
  std::string out;
  std::string err;
};

// Runs `program args...` in `folder`. prefix: shell commands run first in
// the same shell (limits), or a command the program runs under; stdoutTo:
// where standard output goes instead of being captured (/dev/full). What the
// program writes is captured outside the folder, so the folder holds only
// what it made.
ProgramRun RunProgram(const std::string& program, const std::filesystem::path& folder,
                      const std::vector<std::string>& args, const std::string& prefix = "",
                      const std::string& stdoutTo = "");

// One row of a program's table.
struct ProgramCase {
  std::string what;
  std::function<void()> setUp;  // makes the files the run starts from
  std::vector<std::string> args;
  std::string prefix;
  std::string stdoutTo;
  int status = 0;
  std::string out;  // not compared when stdoutTo sends it elsewhere
  std::string err;
  std::vector<std::string> files;  // the folder afterwards, as FolderListing gives it
  std::function<void()> check;     // further looks at the files, when given
};

// Each row in turn on an emptied folder, every difference reported with the
// row's name: a failing row does not hide the rows after it.
void RunProgramCases(const std::string& program, const ScratchFolder& folder,
                     const std::vector<ProgramCase>& cases);

}  // namespace marrowby::test
