#pragma once
// marrowby-card --batch: every row of a CSV or JSON Lines file becomes a card
// in the output folder, made by worker processes, and one JSON line on
// standard output, in the file's order.
#include <optional>
#include <string>
#include <string_view>

#include "batch/batch_text.h"

namespace marrowby {

inline constexpr int kBatchAllMade = 0;
inline constexpr int kBatchSomeFailed = 1;
inline constexpr int kBatchUnreadable = 2;  // as a usage error
inline constexpr int kBatchNoneMade = 4;

struct BatchOptions {
  std::string source;  // the CSV or JSON Lines file; "-": standard input
  std::optional<std::string> outputDir;  // none: the working folder
  std::optional<int> jobs;               // worker processes; none: one per core
  int quality = 100;
  BatchEncoding encoding = BatchEncoding::Detect;
};

// The exit status; messages go to standard error after "program: ". After
// an interruption (Ctrl-C, SIGTERM, SIGHUP) the caller ends the process by
// the signal once its output is closed (platform::StopSignals::EndBySignal).
int RunBatch(const std::string& program, const BatchOptions& options);

// Where there is no fork (Windows), the batch's workers are this program
// started again with this option alone; its main() hands over at once to
// RunBatchWorker, which makes the cards sent on standard input and answers
// on standard output until that input ends. Its exit status.
inline constexpr std::string_view kBatchWorkerOption = "--batch-worker";
int RunBatchWorker();

}  // namespace marrowby
