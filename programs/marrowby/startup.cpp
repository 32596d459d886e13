#include "programs/marrowby/startup.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "card/card_mode.h"
#include "cli/checked_output.h"
#include "cli/program.h"
#include "platform/base/write_all.h"

namespace marrowby {
namespace {

struct HeldMessage {
  QtMsgType type;
  QString text;
};

std::string g_program;
QtMessageHandler g_previous = nullptr;
std::vector<HeldMessage>* g_held = nullptr;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

std::string FirstLine(const QString& text) {
  const QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
  return line.toStdString();
}

void HoldMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    // Only the message itself is kept: the context does not outlive the call.
    g_held->push_back({type, text});
    return;
  }
  std::string why = FirstLine(text);
  for (const HeldMessage& held : *g_held) {
    if (held.type == QtWarningMsg || held.type == QtCriticalMsg) {
      why = FirstLine(held.text);
      break;
    }
  }
  const std::string line = g_program + ": cannot start on the display: " + why + "\n";
  constexpr int kStandardError = 2;
  (void)platform::WriteAll(kStandardError, line.data(), line.size());
  (void)context;
  std::_Exit(1);  // Qt would abort next
}

}  // namespace

std::string MarrowbyUsage(std::string_view program) {
  std::string usage = "Usage: ";
  usage += program;
  // The modes as the dialog captions them, from the card's one table.
  const auto mode = [](CardMode m, const char* between) {
    return std::string(CardModeCaption(m)) + between + std::string(CardModeName(m));
  };
  usage += " [--help | --version]\nShows the victory-card generator: choose a mode (";
  usage += mode(CardMode::Solo, " ") + ", " + mode(CardMode::Duo, " ") + ", " +
           mode(CardMode::Squad, "\n");
  usage +=
      "), type the player names and the kill count, press 一键生成, and save\n"
      "the card as a 1920x1080 JPEG. A preview beside the form shows the card as\n"
      "it will be saved; the banner opens the home page in the web browser.\n"
      "\n"
      "It takes no other arguments and reads no settings. It needs a graphical\n"
      "session (X11 or Wayland); without one it says so and exits with status 1.\n"
      "\n"
      "  --help       show this help and exit\n"
      "  --version    show the version and exit\n"
      "\n"
      "The same card from the command line: marrowby-card.\n"
      "\n"
      "Exit status:\n"
      "  0  the dialog was closed (or help or version shown)\n"
      "  1  no display to start on\n"
      "  2  usage error\n";
  return usage;
}

std::optional<int> AnswerCommandLine(std::string_view program,
                                     std::span<const std::string_view> args) {
  if (args.empty()) return std::nullopt;
  if (const platform::Result<> utf8 = cli::ArgumentsAreUtf8(args); !utf8) {
    return cli::UsageError(program, utf8.reason());
  }
  cli::CheckedOutput& out = cli::StandardOutput();
  if (args.size() == 1 && args[0] == "--help") {
    out << MarrowbyUsage(program);
    return cli::FinishOutput(program, 0);
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << program << " " << MARROWBY_VERSION << "\n";
    return cli::FinishOutput(program, 0);
  }
  const std::string_view first = args[0];
  return cli::UsageError(program, first.starts_with('-')
                                      ? "unknown option " + cli::Quoted(first)
                                      : "takes no arguments, not " + cli::Quoted(first));
}

std::string MissingDisplay() {
  // QT_QPA_PLATFORM (offscreen, vnc, ...) is Qt's to judge.
  if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return {};
  return "no display to show the dialog on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

QtStartGuard::QtStartGuard(std::string program) {
  g_program = std::move(program);
  g_held = new std::vector<HeldMessage>;
  g_previous = qInstallMessageHandler(HoldMessages);
}

QtStartGuard::~QtStartGuard() {
  qInstallMessageHandler(g_previous);
  for (const HeldMessage& held : *g_held) {
    qt_message_output(held.type, QMessageLogContext(), held.text);
  }
  delete g_held;
  g_held = nullptr;
}

}  // namespace marrowby
