/*
 * Byte helpers for the resource tests: a string view becomes a byte vector, and whole files are
 * written or read in binary mode, so no newline translation touches the bytes.
 */
#pragma once
// Small file helpers for the resource tests: whole-file reads and writes.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "tests/support/scratch_folder.h"

namespace marrowby::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  // std::ios::trunc drops whatever the file held before, so afterwards the file holds exactly
  // these bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace marrowby::test
