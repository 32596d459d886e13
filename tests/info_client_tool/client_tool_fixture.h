#pragma once
// Runs the built marrowby-client as a user would, in a scratch folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace marrowby {
namespace fs = std::filesystem;

inline std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ClientTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("client_tool_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  fs::path Write(const std::string& name, const std::string& content) {
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }

  // Runs in the test's folder. prefix: shell commands run first (limits) or
  // a command the tool runs under; stdoutTo: where standard output goes.
  ToolRun Tool(const std::vector<std::string>& args, const std::string& prefix = "",
               const std::string& stdoutTo = "") {
    std::string command = "cd " + Quote(dir_.string()) + " && " + prefix + Quote(MARROWBY_CLIENT_TOOL);
    for (const auto& a : args) command += " " + Quote(a);
    command += " >" + Quote(stdoutTo.empty() ? Path("stdout").string() : stdoutTo) + " 2>" +
               Quote(Path("stderr").string());
    ToolRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(Path("stdout"));
    run.err = ReadFile(Path("stderr"));
    fs::remove(Path("stdout"));
    fs::remove(Path("stderr"));
    return run;
  }

  // Files in the folder other than the tool's captured output, links marked
  // "NAME -> TARGET".
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::string name = e.path().filename().string();
      if (name == "stdout" || name == "stderr") continue;
      if (e.is_symlink()) name += " -> " + fs::read_symlink(e.path()).string();
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

}  // namespace marrowby
