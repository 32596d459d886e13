// marrowby-serve: the card over HTTP. A supervisor process listens on the
// address and forks the workers; each worker has its own card engine, made
// once, and accepts from the one listening socket.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "card/card_engine.h"
#include "cli/checked_output.h"
#include "cli/program.h"
#include "platform/base/open_file_limit.h"
#include "process/process_objects.h"
#include "programs/marrowby-serve/serve_command_line.h"
#include "serve/access_log.h"
#include "serve/card_service.h"
#include "serve/health_probe.h"
#include "serve/http_worker.h"
#include "serve/listen_address.h"
#include "serve/service_metrics.h"
#include "serve/worker_supervisor.h"

namespace {

using namespace marrowby;

constexpr int kFailed = 1;

int Run(const std::string& program, std::span<const std::string_view> args) {
  if (const platform::Result<> utf8 = cli::ArgumentsAreUtf8(args); !utf8) {
    return cli::UsageError(program, utf8.reason());
  }
  const platform::Result<ServeCommandLine> parsed = ParseServeCommandLine(args);
  if (!parsed) return cli::UsageError(program, parsed.reason());
  const ServeCommandLine& options = parsed.value();
  cli::CheckedOutput& out = cli::StandardOutput();
  if (options.healthCheck) {
    return serve::ProbeHealth(options.listen, std::chrono::seconds(3)) ? 0 : kFailed;
  }
  if (options.help) {
    out << ServeUsage(program);
    return 0;
  }
  if (options.version) {
    out << program << " " << MARROWBY_VERSION << "\n";
    return 0;
  }

  // A worker holds up to --max-connections (1024) besides its own
  // descriptors, more than the usual soft limit of 1024: take what the hard
  // limit allows.
  platform::RaiseOpenFileLimit();

  const std::unique_ptr<serve::ServiceMetrics> metrics = serve::ServiceMetrics::CreateShared();
  if (!metrics) {
    cli::Complain(program, "cannot map the shared counters");
    return kFailed;
  }
  serve::SupervisorOptions supervision;
  supervision.listen = options.listen;
  supervision.workers = options.workers > 0
                            ? options.workers
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  serve::HttpWorkerOptions workerOptions;
  workerOptions.idleTimeout = options.idleTimeout;
  workerOptions.maxConnections = options.maxConnections;
  workerOptions.maxPerAddress = options.maxPerAddress;
  if (options.accessLog) {
    // One write per line, each under PIPE_BUF: the workers' lines never
    // break into each other.
    workerOptions.answered = [](const serve::AccessRecord& record) {
      cli::WriteStandardError(serve::FormatAccessLine(record));
    };
  }

  const auto worker = [&](int fd, const std::function<void()>& ready) {
    CardEngine engine;
    std::string publicUrl = options.publicUrl;
    if (publicUrl.empty()) {
      // Never the request's Host, which any client may set.
      serve::ListenAddress bound = options.listen;
      bound.port = serve::BoundPort(fd).value_or(bound.port);
      publicUrl = "http://" + serve::FormatListenAddress(bound) + "/";
    }
    serve::CardService service(engine, serve::MakeProgramTag(engine, MARROWBY_VERSION),
                               metrics.get(),
                               [] { return static_cast<std::int64_t>(std::time(nullptr)); },
                               std::move(publicUrl));
    ready();
    return serve::RunHttpWorker(fd, service, metrics.get(), workerOptions);
  };
  serve::SupervisorEvents events;
  events.announce = [&](const serve::ListenAddress& address) {
    out << program << ": listening on http://" << serve::FormatListenAddress(address) << "/ ("
        << supervision.workers << (supervision.workers == 1 ? " worker)\n" : " workers)\n");
    out.Flush();
  };
  events.report = [&](const std::string& line) { cli::Complain(program, line); };
  const platform::Result<int> status = serve::RunSupervisor(supervision, *metrics, worker, events);
  if (!status) {
    cli::Complain(program, status.reason());
    return kFailed;
  }
  return status.value();
}

}  // namespace

int main(int argc, char** argv) {
  const ProcessObjects process;
  const std::string program = cli::ProgramName(argc > 0 ? argv[0] : nullptr, "marrowby-serve");
  // The environment's settings first: the command line's own come after and win.
  const std::vector<std::string> settings =
      EnvironmentArguments(std::getenv("MARROWBY_LISTEN"), std::getenv("MARROWBY_PUBLIC_URL"));
  std::vector<std::string_view> args(settings.begin(), settings.end());
  args.insert(args.end(), argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = Run(program, args);
  return cli::FinishOutput(program, status, kFailed);
}
