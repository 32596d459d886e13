#pragma once
// Checking our desktop entries with desktop-file-validate
// (desktop-file-utils), an independent reader of the freedesktop.org
// Desktop Entry format.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace marrowby::test {

inline bool HaveDesktopFileValidate() {
  return access("/usr/bin/desktop-file-validate", X_OK) == 0;
}

// What desktop-file-validate says about the file (errors, warnings and
// hints); empty when it has nothing to say.
inline std::string ValidateDesktopFile(const std::string& file) {
  std::string output;
  std::string quoted = "'";
  for (char c : file) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  FILE* pipe = popen(("desktop-file-validate " + quoted + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return "cannot run desktop-file-validate";
  std::array<char, 4096> chunk;
  while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), n);
  if (pclose(pipe) != 0 && output.empty()) output = "exit status not 0";
  return output;
}

}  // namespace marrowby::test
