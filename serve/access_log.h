#pragma once
// The access log: one line per answer, for the operator (standard error;
// the journal under systemd). The HTTP layer hands each answer's record to
// the program, which writes the line (no library logs).
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace marrowby::serve {

struct AccessRecord {
  std::chrono::system_clock::time_point time;  // when the answer was written
  std::string_view client;                     // "127.0.0.1", "::1"
  std::string_view method;                     // empty when the head could not be read
  std::string_view target;                     // as sent, still encoded
  int status = 0;
  std::uint64_t bytes = 0;               // written for the answer, head included
  std::chrono::microseconds duration{};  // from the head read to the answer written
};

// Targets longer than this are cut in the log (and end in "..."), so that a
// line stays one write of at most a pipe's atomic size (PIPE_BUF, 4096).
inline constexpr std::size_t kMaxLoggedTargetBytes = 2048;

// "2026-12-17T15:30:00.123Z 127.0.0.1 GET /card/solo/a/5.jpg?time=1 200 1530114 12.345ms"
// with its newline: fields split by single spaces, none of them holding one:
// the target's bytes outside printable ASCII (space included) as %HH, "-"
// for what is unknown.
std::string FormatAccessLine(const AccessRecord& record);

}  // namespace marrowby::serve
