// marrowby-card: the generator from the command line. Options in place of the
// dialog's fields, --output in place of the save dialog, stderr and an exit
// status in place of message boxes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "programs/marrowby-card/card_command_line.h"
#include "card/card_file.h"
#include "card/card_engine.h"
#include "card/card_request.h"
#include "cli/checked_output.h"
#include "cli/program.h"
#include "cli/translation.h"
#include "platform/base/atomic_file.h"
#include "platform/base/command_line.h"
#include "platform/base/stop_signals.h"
#include "platform/base/terminal.h"
#include "platform/base/utf.h"
#include "process/process_objects.h"

namespace {

using namespace marrowby;
using cli::Fill;
using cli::Tr;

constexpr int kSaved = 0;
constexpr int kSummaryLost = 1;
constexpr int kRejected = 3;
constexpr int kNotMade = 4;

std::string Summary(const std::string& file, const CardPlan& plan) {
  return file + " template=" + std::to_string(plan.templateId) +
         " kill_score=" + std::to_string(plan.killScore) +
         " rank_score=" + std::to_string(plan.rankScore) +
         " health_score=" + std::to_string(plan.healthScore) +
         " reward=" + std::to_string(plan.rewardTotal) + "\n";
}

int Run(const std::string& program, std::span<const std::string_view> args) {
  const auto started = std::chrono::system_clock::now();
  if (const platform::Result<> utf8 = cli::ArgumentsAreUtf8(args); !utf8) {
    return cli::UsageError(program, utf8.reason());
  }
  const platform::Result<CardCommandLine> parsed = ParseCardCommandLine(args);
  if (!parsed) return cli::UsageError(program, parsed.reason());

  cli::CheckedOutput& out = cli::StandardOutput();
  const CardCommandLine& options = parsed.value();
  if (options.help) {
    out << CardUsage(program);
    return kSaved;
  }
  if (options.version) {
    out << program << " " << MARROWBY_VERSION << "\n";
    return kSaved;
  }
  if (options.batch) {
    return RunBatch(program, {*options.batch, options.outputDir, options.jobs, options.quality,
                             options.encoding});
  }
  // A text that cannot be drawn as one line is the option's fault, a usage
  // error; the card's rules reject the request.
  const CardRequest& request = options.request;
  const CardRequestCheck check = ValidateCardRequest(request);
  if (check.error == CardRequestError::ControlCharacter) {
    return cli::UsageError(program, RequestRefusal(options, check));
  }
  const bool toStdout = options.output == "-";
  if (toStdout && platform::IsTerminal(platform::StandardStream::Output)) {
    return cli::UsageError(program, Tr("the JPEG is not written to a terminal; redirect standard "
                                       "output or give --output FILE"));
  }
  if (!check.ok()) {
    cli::Complain(program, RequestRefusal(options, check));
    return kRejected;
  }

  // A name given but not drawn is no error, but must not vanish unsaid.
  if (const std::vector<std::string> undrawn = UndrawnNames(options); !undrawn.empty()) {
    std::string names;
    for (const std::string& name : undrawn) names += (names.empty() ? "" : ", ") + cli::Quoted(name);
    cli::Complain(program, Fill(options.mode == CardMode::Solo
                                    ? Tr("--mode solo draws one name; not drawn: {0}")
                                    : Tr("--mode duo draws two names; not drawn: {0}"),
                                {names}));
  }

  const std::int64_t now = options.time ? *options.time : static_cast<std::int64_t>(std::time(nullptr));
  const CardPlan plan = PlanCard(request, now);

  CardJpeg jpeg;
  CardEngine engine;
  if (!engine.MakeCard(plan, options.quality, jpeg)) {
    cli::Complain(program, Tr("the card could not be made (out of memory?)"));
    return kNotMade;
  }
  for (const CardFieldFit& fit : engine.FitTexts(plan)) {
    cli::Complain(program, TextFitNote(options, fit));
  }

  if (toStdout) {
    out.Write(jpeg.pieces());
    if (!out.Close()) {
      cli::Complain(program, Fill(Tr("cannot write the card to standard output: {0}"),
                                  {std::strerror(out.error())}));
      return kNotMade;
    }
    // With the picture on stdout, the line about it goes to stderr.
    const std::string line = Summary("-", plan);
    return cli::WriteStandardError(line) ? kSaved : kSummaryLost;
  }

  const std::string path = options.output ? *options.output : DefaultCardFileName(options);
  // A card half-written by a run killed outright goes, in the folder this
  // one writes into.
  const std::size_t slash = path.rfind('/');
  platform::RemoveLeftTemporaryFiles(slash == std::string::npos ? "." : path.substr(0, slash + 1),
                                     started);
  if (const platform::Result<> written = WriteCardFile(jpeg, path); !written) {
    cli::Complain(program, Fill(Tr("cannot write {0}: {1}"), {cli::Quoted(path), written.reason()}));
    return kNotMade;
  }
  out << Summary(path, plan);
  if (!out.Close()) {
    cli::Complain(program, Fill(Tr("the card was saved as {0}, but standard output could not be "
                                   "written: {1}"),
                                {cli::Quoted(path), std::strerror(out.error())}));
    return kSummaryLost;
  }
  return kSaved;
}

}  // namespace

int main(int argc, char** argv) {
  const ProcessObjects process;  // the framework's process-wide objects, for the whole run
  // UTF-8 on every system (on Windows read again from the wide command line).
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  const std::string program =
      cli::ProgramName(arguments.empty() ? nullptr : arguments[0].c_str(), "marrowby-card");
  const std::vector<std::string_view> args(arguments.begin() + (arguments.empty() ? 0 : 1),
                                           arguments.end());
  // A batch's worker process (Windows): nothing else is read or written.
  if (args.size() == 1 && args[0] == kBatchWorkerOption) return RunBatchWorker();
  const int status = cli::FinishOutput(program, Run(program, args), kSummaryLost);
  platform::StopSignals::EndBySignal();  // a batch that was interrupted ends by the signal
  return status;
}
