#include "cli/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/checked_output.h"
#include "platform/base/utf.h"

namespace marrowby::cli {

std::string ProgramName(const char* argv0, std::string_view fallback) {
  std::string_view name = argv0 != nullptr ? argv0 : "";
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  return std::string(name.empty() ? fallback : name);
}

void Complain(std::string_view program, std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", int(program.size()), program.data(), int(message.size()),
               message.data());
}

int UsageError(std::string_view program, std::string_view message) {
  Complain(program, message);
  std::fprintf(stderr, "Try '%.*s --help'.\n", int(program.size()), program.data());
  return kUsageStatus;
}

std::optional<std::size_t> FirstNonUtf8(std::span<const std::string_view> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!platform::IsValidUtf8(args[i])) return i;
  }
  return std::nullopt;
}

std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t length = platform::DecodeUtf8(text, i, cp);
    if (length == 0 || cp < 0x20 || cp == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(std::uint8_t(text[i])));
      out += hex;
      length = 1;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out + "'";
}

int FinishOutput(std::string_view program, int status, int failureStatus) {
  CheckedOutput& out = StandardOutput();
  if (!out.Close()) {
    Complain(program, std::string("cannot write to standard output: ") + std::strerror(out.error()));
    return status != 0 ? status : failureStatus;
  }
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) return status != 0 ? status : failureStatus;
  return status;
}

}  // namespace marrowby::cli
