#pragma once
// marrowby-card --batch: every row of a CSV or JSON Lines file becomes a card
// in the output folder, made by worker processes, and one JSON line on
// standard output, in the file's order.
#include <string>

#include "programs/marrowby-card/card_command_line.h"

namespace marrowby {

inline constexpr int kBatchAllMade = 0;
inline constexpr int kBatchSomeFailed = 1;
inline constexpr int kBatchUnreadable = 2;  // as a usage error
inline constexpr int kBatchNoneMade = 4;

// The exit status. After an interruption the caller ends the process by the
// signal once its output is closed (BatchInterruption::EndBySignal).
int RunBatch(const std::string& program, const CardCommandLine& options);

}  // namespace marrowby
