#pragma once
// Reading our link files back with lnkinfo (liblnk-utils), an independent
// reader of the Shell Link Binary File Format.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace marrowby::test {

inline bool HaveLnkinfo() { return access("/usr/bin/lnkinfo", X_OK) == 0; }

inline std::string RunLnkinfo(const std::string& file) {
  std::string output;
  std::string quoted = "'";
  for (char c : file) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  FILE* pipe = popen(("lnkinfo " + quoted + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> chunk;
  while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), n);
  pclose(pipe);
  return output;
}

// What lnkinfo prints for one field ("Local path", "Hot Key value", ...).
inline std::string LnkinfoField(const std::string& output, const std::string& field) {
  const auto at = output.find("\t" + field);
  if (at == std::string::npos) return "<missing>";
  const auto colon = output.find(": ", at);
  const auto end = output.find('\n', colon);
  return output.substr(colon + 2, end - colon - 2);
}

}  // namespace marrowby::test
