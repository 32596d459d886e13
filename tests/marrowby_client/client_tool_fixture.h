#pragma once
// Runs the built marrowby-client as a user would, in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace marrowby {
namespace fs = std::filesystem;

using test::ReadFileBytes;
using test::ShellQuote;
using ToolRun = test::ProgramRun;

class ClientTool : public ::testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return dir_ / name; }

  fs::path Write(const std::string& name, const std::string& content) {
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }

  // Runs in the test's folder. prefix: shell commands run first (limits) or
  // a command the tool runs under; stdoutTo: where standard output goes.
  ToolRun Tool(const std::vector<std::string>& args, const std::string& prefix = "",
               const std::string& stdoutTo = "") {
    return test::RunProgram(MARROWBY_CLIENT_TOOL, dir_, args, prefix, stdoutTo);
  }

  // The folder's entries, links marked "NAME -> TARGET".
  std::vector<std::string> Listing() const { return test::FolderListing(dir_); }

  const test::ScratchFolder folder_{"client_tool_test"};
  const fs::path& dir_ = folder_.path();
};

}  // namespace marrowby
