/*
 * Holds Qt's messages back while a QtStartGuard lives: each non-fatal message is stored, and a
 * fatal one ends the process with one line on standard error. The constructor keeps the program
 * name, allocates the store and installs the handler. The destructor puts the previous handler
 * back, replays the stored messages through it and frees the store. The handler reads the store,
 * so it may run only between the two.
 */
#include "programs/marrowby/startup.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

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
  // The first stored warning or critical message names the cause better than the fatal text; only
  // without one is the fatal text's first line used.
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
  // Replayed with an empty context, since the original contexts were not kept.
  for (const HeldMessage& held : *g_held) {
    qt_message_output(held.type, QMessageLogContext(), held.text);
  }
  delete g_held;
  g_held = nullptr;
}

}  // namespace marrowby
