// respack: builds a resource pack from a list, at build time.
//   respack <list> <root> <pack> [<depfile>]
// Each line of the list: TYPE ID LANGUAGE PATH (PATH relative to <root>, the
// rest of the line); blank lines and lines starting with '#' are skipped.
// TYPE and ID are numbers when all digits, names otherwise; LANGUAGE is
// decimal or 0x hex. Any error (a malformed line, a file that cannot be read,
// a duplicate) names the line and fails, leaving no pack behind.
//
// Every listed JPEG stream whose scan restart markers cut into segments
// (imaging/jpeg_segments.h) gets the layout of those segments beside it, as
// a resource of type JPEGSEGMENTS with the stream's name and language, so
// that readers need not scan the coded data for the markers.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/jpeg_segment_layout.h"
#include "imaging/jpeg_segments.h"
#include "platform/base/atomic_file.h"
#include "platform/base/utf.h"
#include "platform/resources/pack_format.h"

namespace {

using marrowby::platform::pack::Entry;
using marrowby::platform::pack::ResourceId;

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::optional<unsigned long> ParseNumber(const std::string& text, bool allowHex) {
  if (text.empty()) return std::nullopt;
  int base = 10;
  std::string digits = text;
  if (allowHex && text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0)) {
    base = 16;
    digits = text.substr(2);
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(digits.c_str(), &end, base);
  if (errno != 0 || end == digits.c_str() || *end != 0 || digits[0] == '-' || digits[0] == '+' ||
      value > 0xFFFF) {
    return std::nullopt;
  }
  return value;
}

std::optional<ResourceId> ParseId(const std::string& text) {
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    const auto n = ParseNumber(text, false);
    if (!n) return std::nullopt;
    return ResourceId::Number(static_cast<marrowby::platform::WORD>(*n));
  }
  return ResourceId::String(marrowby::platform::Utf8ToUtf16(text));
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Make-style dependency file: the pack depends on every file it holds.
std::string EscapeForDepfile(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return marrowby::platform::WriteFileAtomically(path.c_str(), bytes.data(), bytes.size());
}

int Fail(const std::string& where, const std::string& what) {
  std::cerr << "respack: " << where << ": " << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // --layouts: no pack, only each segmented JPEG's layout as a file
  // <TYPE>_<ID>_<LANGUAGE>.jpegsegments in the folder named in place of the
  // pack, for the Windows build's resource script (resources/make_rc.cmake).
  const bool layoutsOnly = argc > 1 && std::string_view(argv[1]) == "--layouts";
  if (layoutsOnly) {
    --argc;
    ++argv;
  }
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: respack [--layouts] <list> <root> <pack or folder> [<depfile>]\n";
    return 2;
  }
  const std::string listPath = argv[1];
  const std::string root = argv[2];
  const std::string packPath = argv[3];

  std::ifstream list(listPath);
  if (!list) return Fail(listPath, "cannot read the list");

  std::vector<std::vector<std::uint8_t>> contents;
  std::vector<Entry> entries;
  std::vector<std::string> files;
  std::string line;
  for (int number = 1; std::getline(list, line); ++number) {
    const std::string where = listPath + ":" + std::to_string(number);
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    std::istringstream fields(trimmed);
    std::string type, id, language;
    fields >> type >> id >> language;
    std::string rest;
    std::getline(fields, rest);
    const std::string file = Trim(rest);
    const auto typeId = ParseId(type);
    const auto nameId = ParseId(id);
    const auto lang = ParseNumber(language, true);
    if (file.empty() || !typeId || !nameId || !lang) {
      return Fail(where, "expected TYPE ID LANGUAGE PATH, got '" + trimmed + "'");
    }
    const std::string path = root + "/" + file;
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) return Fail(where, "cannot read '" + path + "'");
    if (bytes.size() > 0xFFFFFFFFu) return Fail(where, "'" + path + "' is larger than 4 GiB");
    contents.push_back(std::move(bytes));
    entries.push_back({*typeId, *nameId, static_cast<marrowby::platform::WORD>(*lang), {}});
    files.push_back(path);

    marrowby::JpegSegmentedScan scan;
    const std::vector<std::uint8_t>& stream = contents.back();
    if (marrowby::ParseJpegSegments(stream.data(), stream.size(), scan)) {
      std::vector<std::uint8_t> layout = marrowby::MakeJpegSegmentLayout(scan, stream.size());
      if (layout.empty()) return Fail(where, "cannot lay out the segments of '" + path + "'");
      const std::string layoutPath =
          packPath + "/" + type + "_" + id + "_" + std::to_string(*lang) + ".jpegsegments";
      if (layoutsOnly && !WriteFileAtomically(layoutPath, layout)) {
        return Fail(layoutPath, "cannot write the layout");
      }
      contents.push_back(std::move(layout));
      entries.push_back({ResourceId::String(marrowby::kJpegSegmentLayoutType), *nameId,
                         static_cast<marrowby::platform::WORD>(*lang), {}});
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].bytes = contents[i];
  if (layoutsOnly) return 0;

  std::vector<std::uint8_t> pack;
  if (!marrowby::platform::pack::BuildPack(entries, pack)) {
    return Fail(listPath,
                "two lines name the same resource (a JPEG's segment layout is one, of type "
                "JPEGSEGMENTS), or the resources pass 4 GiB");
  }
  if (!WriteFileAtomically(packPath, pack)) return Fail(packPath, "cannot write the pack");

  if (argc == 5) {
    std::string deps = EscapeForDepfile(packPath) + ":";
    for (const auto& f : files) deps += " \\\n  " + EscapeForDepfile(f);
    deps += "\n";
    if (!WriteFileAtomically(argv[4], std::vector<std::uint8_t>(deps.begin(), deps.end()))) {
      return Fail(argv[4], "cannot write the dependency file");
    }
  }
  return 0;
}
