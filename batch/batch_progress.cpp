#include "batch/batch_progress.h"

#include <cstdio>
#include <string>

namespace marrowby {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Duration(double seconds) {
  const long whole = long(seconds + 0.5);
  if (whole < 60) return std::to_string(whole) + " s";
  return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

}  // namespace

BatchProgress::BatchProgress(std::size_t total, bool shown)
    : total_(total), shown_(shown), start_(Clock::now()) {}

void BatchProgress::Update(std::size_t done) {
  done_ = done;
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  if (drawn_ && now - lastDrawn_ < kRedrawEvery && done != total_) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = "\r" + std::to_string(done) + "/" + std::to_string(total_) + " cards";
  if (done > 0 && seconds > 0) {
    const double rate = double(done) / seconds;
    char figure[32];
    std::snprintf(figure, sizeof figure, ", %.0f cards/s", rate);
    line += figure;
    line += ", " + Duration(double(total_ - done) / rate) + " left";
  }
  line += "\x1b[K";  // the rest of an earlier, longer line goes
  std::fputs(line.c_str(), stderr);
  drawn_ = true;
}

void BatchProgress::Note(std::string_view line) {
  Clear();
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void BatchProgress::Finish() { Clear(); }

void BatchProgress::Clear() {
  if (!drawn_) return;
  std::fputs("\r\x1b[K", stderr);
  drawn_ = false;
}

}  // namespace marrowby
