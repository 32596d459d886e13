// marrowby-card: the generator from the command line. Options in place of the
// dialog's fields, --output in place of the save dialog, stderr and an exit
// status in place of message boxes.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "app/card_command_line.h"
#include "app/card_file.h"
#include "app/card_pipeline.h"
#include "app/card_request.h"
#include "platform/base/utf.h"
#include "process/process_objects.h"

namespace {

using namespace marrowby;

constexpr int kSaved = 0;
constexpr int kUsage = 2;
constexpr int kRejected = 3;
constexpr int kNotMade = 4;

std::string ProgramName(const char* argv0) {
  std::string_view name = argv0 != nullptr ? argv0 : "marrowby-card";
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  return std::string(name);
}

bool WriteAllToStdout(const CardJpeg& bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const ProcessObjects process;  // the framework's process-wide objects, for the whole run
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);

  const CardCommandLineResult parsed = ParseCardCommandLine(args);
  if (!parsed.ok) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), parsed.error.c_str(),
                 program.c_str());
    return kUsage;
  }
  const CardCommandLine& options = parsed.options;
  if (options.help) {
    std::fputs(CardUsage(program).c_str(), stdout);
    return kSaved;
  }
  if (options.version) {
    std::printf("%s %s\n", program.c_str(), MARROWBY_VERSION);
    return kSaved;
  }

  const CardRequest request = MakeCardRequest(options);
  if (const CardRequestError error = ValidateCardRequest(request); error != CardRequestError::Valid) {
    std::fprintf(stderr, "%s\n",
                 platform::Utf16ToUtf8(CardRequestErrorMessage(error)).c_str());
    return kRejected;
  }

  const std::int64_t now = options.time ? *options.time : static_cast<std::int64_t>(std::time(nullptr));
  const CardPlan plan = PlanCard(request, now);

  CardJpeg jpeg;
  if (!MakeCardJpeg(plan, platform::GetModuleHandleW(nullptr), options.quality, jpeg)) {
    std::fprintf(stderr, "%s: the card could not be made (out of memory?)\n", program.c_str());
    return kNotMade;
  }

  const std::string path = options.output ? *options.output : DefaultCardFileName(options);
  const bool toStdout = path == "-";
  if (toStdout) {
    if (!WriteAllToStdout(jpeg)) {
      std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program.c_str(),
                   std::strerror(errno));
      return kNotMade;
    }
  } else {
    std::string why;
    if (!WriteCardFile(jpeg, path, &why)) {
      std::fprintf(stderr, "%s: cannot write '%s': %s\n", program.c_str(), path.c_str(),
                   why.c_str());
      return kNotMade;
    }
  }

  // With the picture on stdout, the summary goes to stderr.
  std::FILE* report = toStdout ? stderr : stdout;
  std::fprintf(report, "%s template=%d kills=%d rank=%d health=%d reward=%d\n",
               toStdout ? "-" : path.c_str(), plan.templateId, plan.killScore, plan.rankScore,
               plan.healthScore, plan.rewardTotal);
  return kSaved;
}
