#pragma once
// Options of marrowby-card, parsed apart from main() so they can be tested.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_text.h"
#include "card/card_request.h"
#include "card/card_text_fits.h"
#include "platform/base/result.h"

namespace marrowby {

struct CardCommandLine {
  CardMode mode = CardMode::Solo;  // any spelling of the mode table
  std::vector<std::string> names;  // UTF-8, card order, at most four
  std::string kills;               // UTF-8, exactly as typed
  std::optional<std::string> output;  // "-" = standard output
  std::optional<std::int64_t> time;   // fixed clock reading
  int quality = 100;
  bool help = false;
  bool version = false;
  // Many cards: the requests come from a CSV or JSON Lines file ("-" =
  // standard input), the cards go into a folder, made by worker processes.
  std::optional<std::string> batch;
  std::optional<std::string> outputDir;
  std::optional<int> jobs;  // default: one per core
  BatchEncoding encoding = BatchEncoding::Detect;  // --encoding
  // The request the options describe (BuildCardRequest), unless --batch,
  // --help or --version: names in UTF-16, missing ones empty.
  CardRequest request;
};

inline constexpr int kMaxBatchJobs = 256;

// args excludes the program name. A failure's reason is one sentence for
// stderr.
platform::Result<CardCommandLine> ParseCardCommandLine(std::span<const std::string_view> args);

std::string CardUsage(std::string_view program);

// The names the mode does not draw (duo draws two), in card order.
std::vector<std::string> UndrawnNames(const CardCommandLine& options);

// Why ValidateCardRequest refused the request, in the card's words; a
// control character names the option and quotes its value ("the value of
// the second --name, 'a\x0Ab', holds a line break (U+000A); ...").
std::string RequestRefusal(const CardCommandLine& options, const CardRequestCheck& check);

// The line for standard error about a name or the kill text that came out
// condensed or clipped (CardEngine::FitTexts), naming the option and
// quoting its value.
std::string TextFitNote(const CardCommandLine& options, const CardFieldFit& fit);

// CardFileName of the first name and the kill text.
std::string DefaultCardFileName(const CardCommandLine& options);

}  // namespace marrowby
