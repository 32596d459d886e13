/*
 * RunBatch reads the source (a file or standard input), decodes it to UTF-8 with DecodeBatchText
 * and splits it into rows with ReadBatchRows. It then settles each row in the parent, either as an
 * early failure or as a CardJob with its plan and a distinct path. RunWorkerJobs hands the jobs to
 * worker processes and calls back as each one ends, and printReady writes one JSON line per row in
 * the file's order. Rows left unmade by an interruption are reported together at the end, and the
 * exit status comes from how many cards were made. RunBatchWorker is the other side: each job's
 * bytes go to a CardMaker that keeps one engine for all of them.
 */
#include "batch/batch_run.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "card/card_engine.h"
#include "card/card_file.h"
#include "card/card_file_name.h"
#include "cli/checked_output.h"
#include "cli/program.h"
#include "cli/translation.h"
#include "batch/batch_file_names.h"
#include "batch/card_job.h"
#include "batch/batch_progress.h"
#include "batch/batch_rows.h"
#include "batch/worker_processes.h"
#include "platform/base/atomic_file.h"
#include "platform/base/stop_signals.h"
#include "platform/base/terminal.h"
#include "platform/base/utf.h"
#include "platform/base/whole_file.h"
#include "platform/base/worker_supervisor.h"

namespace marrowby {
namespace {

using cli::Fill;
using cli::Tr;

using Json = nlohmann::ordered_json;

// The output folder, when it is one; else why not ("Not a directory").
platform::Result<> IsFolder(const std::string& path) {
  // The error_code overload turns a failing status query into a message instead of an exception.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return platform::Failure{error.message()};
  if (!std::filesystem::is_directory(status)) {
    return platform::Failure{std::make_error_code(std::errc::not_a_directory).message()};
  }
  return {};
}

// With no folder the bare name is used, relative to the working folder. A slash is added only when
// one is missing, so "out" and "out/" both give "out/a.jpg".
std::string InFolder(const std::optional<std::string>& folder, const std::string& name) {
  if (!folder) return name;
  return folder->ends_with('/') ? *folder + name : *folder + "/" + name;
}

// "3", "3 and 5", "3 to 9, 12 and 15".
std::string RowList(const std::vector<std::size_t>& rows) {
  // Runs of consecutive numbers that sit next to each other in the vector are merged. For
  // {3,4,5,9,12}, the parts are "3 to 5", "9" and "12", and only the last joint uses " and ".
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    parts.push_back(j == i ? std::to_string(rows[i])
                           : Fill(Tr("{0} to {1}"),
                                  {std::to_string(rows[i]), std::to_string(rows[j])}));
    i = j + 1;
  }
  std::string text;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) text += k + 1 == parts.size() ? Tr(" and ") : Tr(", ");
    text += parts[k];
  }
  return text;
}

// A row's result, once known.
struct RowResult {
  // A settled row with an empty failure was made. Interrupted failures are left out of the per-row
  // notes and summarised by RunBatch at the end.
  bool settled = false;
  std::string failure;  // empty: made
  bool interrupted = false;
};

// A worker's engine, set up by its first card and kept for every other.
class CardMaker {
 public:
  // Returns an empty string when the card is written, or else why it was not. The engine is built
  // on the first job, and the JPEG buffer is reused by every later card.
  std::string Make(std::string_view bytes) {
    const std::optional<CardJob> job = CardJobFromBytes(bytes);
    if (!job) return "the job reached the worker process damaged";
    if (!engine_) engine_ = std::make_unique<CardEngine>();
    if (!engine_->MakeCard(job->plan, job->quality, jpeg_)) {
      return "the card could not be made (out of memory?)";
    }
    // A new card is not flushed to disk one by one: that would cost more
    // than making it. A card that replaces a file is.
    const platform::Result<> written =
        WriteCardFile(jpeg_, job->path, platform::DiskFlush::ReplacementsOnly);
    if (!written) return "cannot write " + cli::Quoted(job->path) + ": " + written.reason();
    return {};
  }

 private:
  std::unique_ptr<CardEngine> engine_;
  CardJpeg jpeg_;
};

}  // namespace

// The job index is not used here: each job's bytes carry everything the card needs.
int RunBatchWorker() {
  platform::WorkerChannel channel = platform::TakeWorkerChannel(true);
  CardMaker maker;
  return ServeWorkerJobs(channel, [&maker](std::size_t, std::string_view bytes) {
    return maker.Make(bytes);
  });
}

int RunBatch(const std::string& program, const BatchOptions& options) {
  // The start time is taken before anything is read, and is later handed to
  // RemoveLeftTemporaryFiles.
  const auto started = std::chrono::system_clock::now();
  const std::string& source = options.source;
  const std::string sourceName = source == "-" ? Tr("standard input") : cli::Quoted(source);
  // The folder is checked before the source is read, so a bad folder fails without consuming
  // standard input.
  if (options.outputDir) {
    if (const platform::Result<> folder = IsFolder(*options.outputDir); !folder) {
      cli::Complain(program, Fill(Tr("the output folder {0}: {1}"),
                                  {cli::Quoted(*options.outputDir), folder.reason()}));
      return kBatchUnreadable;
    }
  }
  const platform::Result<std::vector<std::uint8_t>> bytes =
      source == "-" ? platform::ReadStandardInput() : platform::ReadWholeFile(source);
  if (!bytes) {
    cli::Complain(program, Fill(Tr("cannot read {0}: {1}"), {sourceName, bytes.reason()}));
    return kBatchUnreadable;
  }
  const platform::Result<BatchText> text = DecodeBatchText(
      {reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()},
      options.encoding);
  if (!text) {
    cli::Complain(program, sourceName + ": " + text.reason());
    return kBatchUnreadable;
  }
  // The notice is only reported; reading goes on with the GB18030 text.
  if (!text->gb18030Notice.empty()) cli::Complain(program, sourceName + ": " + text->gb18030Notice);
  const platform::Result<std::vector<BatchRow>> read = ReadBatchRows(text->utf8);
  if (!read) {
    cli::Complain(program, sourceName + ": " + read.reason());
    return kBatchUnreadable;
  }
  const std::vector<BatchRow>& rows = read.value();
  // No rows counts as no card made, not as an unreadable file. Text made only of whitespace is
  // called empty; anything else must have been a header alone.
  if (rows.empty()) {
    const bool blank = std::all_of(text->utf8.begin(), text->utf8.end(), [](char c) {
      return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    });
    cli::Complain(program, Fill(blank ? Tr("{0} is empty: no card made")
                                      : Tr("{0} has a header row but no rows: no card made"),
                                {sourceName}));
    return kBatchNoneMade;
  }

  // The half-written cards of a run that was killed outright go.
  platform::RemoveLeftTemporaryFiles(options.outputDir.value_or("."), started);

  // Everything a worker needs is settled here, before the workers are
  // forked: the checks, the figures and every file name, so names are
  // distinct in the file's order whoever makes the card.
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  // Rows without a request, and rows asking for a refused file name, are settled at once with
  // their error. Only the remaining rows get a job, so job indices and row indices differ, and
  // job.row maps back.
  std::vector<RowResult> results(rows.size());
  std::vector<CardJob> jobs;
  DistinctFileNames names;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    RowResult& result = results[i];
    if (!rows[i].request) {
      result = {true, rows[i].error};
      continue;
    }
    const BatchRequest& asked = *rows[i].request;
    if (!asked.output.empty()) {
      if (std::string refused = RefusedCardFileName(asked.output); !refused.empty()) {
        result = {true, std::move(refused)};
        continue;
      }
    }
    // Every row without a time uses the same single clock reading, now. Names.Take is given the
    // requested name or the default one built from the first player name and the kill text.
    const std::string name =
        asked.output.empty()
            ? CardFileName(asked.request.playerNames[0], asked.request.killText)
            : asked.output;
    jobs.push_back({i, PlanCard(asked.request, asked.time.value_or(now)),
                    InFolder(options.outputDir, names.Take(name)), options.quality});
  }
  // These pointers into jobs stay valid because jobs is not resized after this point.
  std::vector<const CardJob*> jobOfRow(rows.size(), nullptr);
  for (const CardJob& job : jobs) jobOfRow[job.row] = &job;

  cli::CheckedOutput& out = cli::StandardOutput();
  BatchProgress progress(rows.size(), platform::IsTerminal(platform::StandardStream::Error));
  std::size_t settled = 0;
  std::size_t printed = 0;
  std::size_t made = 0;
  // Rows that failed early already count as settled, so progress includes them from the start.
  for (const RowResult& result : results) settled += result.settled ? 1 : 0;

  // Which texts came out condensed or clipped, for the rows' lines; made
  // by the first row that needs it, after the workers started.
  CardEngine measure;
  // Rows go out in the file's order, each as soon as it and all before it
  // are known.
  const auto printReady = [&] {
    // Printing stops at the first unsettled row. If row 3 finishes first, nothing is printed; when
    // row 1 ends it alone is printed, and when row 2 ends rows 2 and 3 go out together.
    const std::size_t before = printed;
    for (; printed < rows.size() && results[printed].settled; ++printed) {
      const RowResult& result = results[printed];
      Json line;
      line["row"] = printed + 1;
      line["line"] = rows[printed].line;
      if (result.failure.empty()) {
        // An empty failure means a made card, whose job jobOfRow holds.
        const CardJob& job = *jobOfRow[printed];
        line["file"] = job.path;
        line["template"] = job.plan.templateId;
        line["kill_score"] = job.plan.killScore;
        line["rank_score"] = job.plan.rankScore;
        line["health_score"] = job.plan.healthScore;
        line["reward"] = job.plan.rewardTotal;
        // Measured here, not in the worker: its answer is only its failure.
        for (const CardFieldFit& fit : measure.FitTexts(job.plan)) {
          line[std::string(CardTextFitName(fit.fit))].push_back(CardFieldKey(fit.field));
        }
        ++made;
      } else {
        line["error"] = result.failure;
        // The rows an interruption left are told together at the end.
        if (!result.interrupted) {
          progress.Note(program + ": " +
                        Fill(Tr("row {0} (line {1}): {2}"),
                             {std::to_string(printed + 1), std::to_string(rows[printed].line),
                              result.failure}) +
                        "\n");
        }
      }
      // Compact, non-ASCII kept as UTF-8, and invalid UTF-8 replaced instead of throwing, so one
      // bad text cannot stop the output.
      out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    }
    if (printed != before) out.Flush();
  };
  // Rows that are already settled at the head of the file, such as leading malformed rows, are
  // printed before any work starts.
  printReady();

  CardMaker maker;  // in a forked worker (POSIX)
  WorkerJobs work;
  work.count = jobs.size();
  // Without --jobs there is one worker per available core.
  work.workers = options.jobs ? *options.jobs : platform::CoresAvailable();
  // Describe turns job j into the frame a worker receives. The arguments start this program again
  // in worker mode where there is no fork.
  work.describe = [&](std::size_t j) { return CardJobBytes(jobs[j]); };
  work.work = [&maker](std::size_t, std::string_view bytes) { return maker.Make(bytes); };
  work.workerArguments = {std::string(kBatchWorkerOption)};
  // This runs in the parent for each finished job: it records the result, prints what is now ready
  // and advances the progress display.
  work.done = [&](std::size_t j, const std::string& failure) {
    results[jobs[j].row] = {true, failure};
    ++settled;
    printReady();
    progress.Update(settled);
  };
  work.tick = [&] { progress.Update(settled); };

  std::vector<std::size_t> notMade;
  {
    // StopSignals is scoped to the run. The job indices RunWorkerJobs returns were left unmade by
    // an interruption; each one is marked interrupted, and its row number, counted from 1, is kept
    // for the summary.
    platform::StopSignals stop;
    for (const std::size_t j : RunWorkerJobs(work, stop)) {
      results[jobs[j].row] = {true, "not made: interrupted", true};
      notMade.push_back(jobs[j].row + 1);
    }
  }
  // This prints the rows the interruption has just settled.
  printReady();
  progress.Finish();

  if (!notMade.empty()) {
    cli::Complain(program, Fill(notMade.size() == 1 ? Tr("interrupted: row {0} not made")
                                                    : Tr("interrupted: rows {0} not made"),
                                {RowList(notMade)}));
  }
  // All made gives 0, none made gives 4, and anything in between gives 1, after a count on
  // standard error.
  if (made == rows.size()) return kBatchAllMade;
  cli::Complain(program, Fill(Tr("{0} of {1} cards made"),
                              {std::to_string(made), std::to_string(rows.size())}));
  return made == 0 ? kBatchNoneMade : kBatchSomeFailed;
}

}  // namespace marrowby
