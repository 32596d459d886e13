/*
 * Draws a batch's progress line on standard error. Update rewrites the line in place at most every
 * 100 ms, but always for the last card. Note and Finish first erase a drawn line, so other output
 * starts on a clean line. drawn_ is the state that ties them together.
 */
#include "batch/batch_progress.h"

#include <cstdio>
#include <string>

#include "cli/program.h"
#include "cli/translation.h"

namespace marrowby {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Duration(double seconds) {
  // Rounds to the nearest second: 59.6 s becomes 60 and so reads "1 min 0 s".
  const long whole = long(seconds + 0.5);
  if (whole < 60) return cli::Fill(cli::Tr("{0} s"), {std::to_string(whole)});
  return cli::Fill(cli::Tr("{0} min {1} s"),
                   {std::to_string(whole / 60), std::to_string(whole % 60)});
}

}  // namespace

BatchProgress::BatchProgress(std::size_t total, bool shown)
    : total_(total), shown_(shown), start_(Clock::now()) {}

void BatchProgress::Update(std::size_t done) {
  done_ = done;
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  // Skips a redraw within 100 ms of the last, unless this is the final count, so the last figure
  // always shows.
  if (drawn_ && now - lastDrawn_ < kRedrawEvery && done != total_) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line =
      "\r" + cli::Fill(cli::Tr("{0}/{1} cards"), {std::to_string(done), std::to_string(total_)});
  if (done > 0 && seconds > 0) {
    // For example, 50 of 200 cards after 10 s gives 5 cards/s and 150/5 = 30 s left.
    const double rate = double(done) / seconds;
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.0f", rate);
    line += cli::Fill(cli::Tr(", {0} cards/s, {1} left"),
                      {figure, Duration(double(total_ - done) / rate)});
  }
  line += "\x1b[K";  // the rest of an earlier, longer line goes
  cli::WriteStandardError(line);
  drawn_ = true;
}

void BatchProgress::Note(std::string_view line) {
  Clear();
  cli::WriteStandardError(line);
}

void BatchProgress::Finish() { Clear(); }

void BatchProgress::Clear() {
  if (!drawn_) return;
  // A carriage return and erase-to-end leave the cursor at the start of an empty line for whatever
  // is written next.
  cli::WriteStandardError("\r\x1b[K");
  drawn_ = false;
}

}  // namespace marrowby
