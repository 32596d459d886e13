/*
 * Builds one access-log line from an AccessRecord. Each field is appended in turn to a single
 * string: a UTC time with milliseconds, client, method, the escaped and possibly cut target,
 * status, bytes and duration, then a newline.
 */
#include "serve/access_log.h"

#include <ctime>

namespace marrowby::serve {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Whole seconds go through strftime and the milliseconds are written by hand as three digits. For
// example, 1234 ms after the epoch gives seconds 1 and fraction 234, written as 2, 3, 4 and then
// Z.
void AppendTime(std::string& line, std::chrono::system_clock::time_point time) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  line.append(text, n);
  const long long fraction = millis % 1000;
  line += '.';
  line += static_cast<char>('0' + fraction / 100);
  line += static_cast<char>('0' + fraction / 10 % 10);
  line += static_cast<char>('0' + fraction % 10);
  line += 'Z';
}

// Printable ASCII but space as it is, every other byte as %HH.
void AppendTarget(std::string& line, std::string_view target) {
  const std::size_t start = line.size();
  for (const char c : target) {
    // The bound counts output bytes and is checked before each input byte, so one escape can run
    // two bytes past it before the "...". A target that ends exactly at the bound gets no "...".
    if (line.size() - start >= kMaxLoggedTargetBytes) {
      line += "...";
      return;
    }
    const auto byte = static_cast<unsigned char>(c);
    // Space (0x20) falls outside this range, so it is written as %20.
    if (byte > 0x20 && byte < 0x7F) {
      line += c;
    } else {
      line += '%';
      line += kHex[byte >> 4];
      line += kHex[byte & 0xF];
    }
  }
}

void AppendField(std::string& line, std::string_view field) {
  line += ' ';
  line += field.empty() ? std::string_view("-") : field;
}

}  // namespace

std::string FormatAccessLine(const AccessRecord& record) {
  std::string line;
  line.reserve(128 + record.target.size());
  AppendTime(line, record.time);
  AppendField(line, record.client);
  AppendField(line, record.method);
  line += ' ';
  if (record.target.empty()) {
    line += '-';
  } else {
    AppendTarget(line, record.target);
  }
  line += ' ' + std::to_string(record.status) + ' ' + std::to_string(record.bytes) + ' ';
  // Negative durations print as zero. For 12345 µs, 1000 + 345 = 1345, and dropping its first
  // digit keeps the leading zeros, giving "12.345ms"; 5 µs gives "0.005ms".
  const long long micros = record.duration.count() < 0 ? 0 : record.duration.count();
  const std::string fraction = std::to_string(1000 + micros % 1000);
  line += std::to_string(micros / 1000) + '.' + fraction.substr(1) + "ms\n";
  return line;
}

}  // namespace marrowby::serve
