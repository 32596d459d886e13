// The dialog's responsiveness, measured in one process on Qt's offscreen
// platform: a person types a squad request key by key, pauses, and presses
// "一键生成" with the save step answering at once.
//
//   stall while typing  the longest time the event loop spent on one event
//                       between the first and the last key (keys 90 ms apart)
//   preview             from the end of the pause (150 ms after the last
//                       key) to the new preview on screen
//   written             from the save step's answer to the success box (the
//                       card is on disk by then)
//   stall outside save  the longest time spent on one event in the whole
//                       run, save flows left out
//
// Each stall is given as wall time and as the thread's CPU time: on a busy
// machine the wall time also holds the time the process waited for a core,
// which the program cannot help. A 1 ms heartbeat timer also reports the
// longest gap between its ticks, which is what a user would feel.
//
// Usage: dialog_bench [ROUNDS]   (default 10). Start-up to the window on
// screen is measured with the real program: bench/dialog_startup.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "programs/marrowby/card_preview_view.h"
#include "programs/marrowby/marrowby_dlg.h"

namespace {

using marrowby::CMarrowbyDlg;

constexpr int kKeyGapMs = 90;
constexpr int kPreviewPauseMs = 150;

struct Figures {
  std::vector<double> typingStall, typingStallCpu, typingGap, preview, redraw, redrawCpu, written;
  double outsideSaveStall = 0, outsideSaveStallCpu = 0, outsideSaveGap = 0;
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Times every event the outermost event loop hands out.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0) {
      const bool done = QApplication::notify(receiver, event);
      --depth_;
      return done;
    }
    QElapsedTimer wall;
    wall.start();
    const double cpu = ThreadCpuMs();
    const bool done = QApplication::notify(receiver, event);
    --depth_;
    longestWall = std::max(longestWall, wall.nsecsElapsed() / 1e6);
    longestCpu = std::max(longestCpu, ThreadCpuMs() - cpu);
    return done;
  }

  double longestWall = 0;
  double longestCpu = 0;

 private:
  int depth_ = 0;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Runs the event loop until done() or the timeout.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

void SendText(QWidget* widget, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TimedApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

  QTemporaryDir folder;
  QElapsedTimer clock;
  clock.start();
  double answeredAt = -1;
  bool inSave = false;

  CMarrowbyDlg::Services services = CMarrowbyDlg::DefaultServices();
  services.openUrl = [](const QUrl&) { return true; };
  services.chooseSavePath = [&](QWidget*, const QString&, const QString& name) {
    answeredAt = clock.nsecsElapsed() / 1e6;
    return folder.filePath(name);
  };
  CMarrowbyDlg dialog(services);
  dialog.show();
  RunUntil([] { return false; }, 200);

  // The heartbeat: the longest gap between its ticks is the longest stall.
  double lastTick = clock.nsecsElapsed() / 1e6;
  double phaseStall = 0, outsideSave = 0, outsideWall = 0, outsideCpu = 0;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  heartbeat.setInterval(1);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const double now = clock.nsecsElapsed() / 1e6;
    const double gap = now - lastTick;
    lastTick = now;
    phaseStall = std::max(phaseStall, gap);
    if (!inSave) outsideSave = std::max(outsideSave, gap);
    if (!inSave) {
      outsideWall = std::max(outsideWall, app.longestWall);
      outsideCpu = std::max(outsideCpu, app.longestCpu);
    }
  });
  heartbeat.start();
  app.longestWall = app.longestCpu = 0;  // start-up is bench/dialog_startup's

  auto* squad = dialog.findChild<QRadioButton*>(QStringLiteral("squadRadio"));
  squad->click();
  const char* fields[] = {"name1Edit", "killsEdit", "name2Edit", "name3Edit", "name4Edit"};
  const QString texts[] = {QStringLiteral("夜行者Tavi"), QStringLiteral("12"),
                           QStringLiteral("小明"), QStringLiteral("Rook"), QStringLiteral("阿狸")};

  Figures figures;
  for (int round = 0; round < rounds; ++round) {
    for (const char* field : fields) dialog.findChild<QLineEdit*>(QLatin1String(field))->clear();
    // Typing: one key every 90 ms, across the five fields.
    std::vector<std::pair<QWidget*, QString>> keys;
    for (int f = 0; f < 5; ++f) {
      QWidget* edit = dialog.findChild<QLineEdit*>(QLatin1String(fields[f]));
      for (const QChar c : texts[f]) keys.emplace_back(edit, QString(c));
    }
    std::size_t next = 0;
    double lastKeyAt = 0;
    phaseStall = 0;
    app.longestWall = app.longestCpu = 0;
    QTimer typist;
    typist.setTimerType(Qt::PreciseTimer);
    QObject::connect(&typist, &QTimer::timeout, [&] {
      if (next < keys.size()) {
        SendText(keys[next].first, keys[next].second);
        lastKeyAt = clock.nsecsElapsed() / 1e6;
        ++next;
      }
      if (next == keys.size()) typist.stop();
    });
    const qint64 cardBefore = dialog.Preview()->Card().cacheKey();
    typist.start(kKeyGapMs);
    RunUntil([&] { return !typist.isActive(); }, 60000);
    figures.typingGap.push_back(phaseStall);
    figures.typingStall.push_back(app.longestWall);
    figures.typingStallCpu.push_back(app.longestCpu);

    // The pause: the preview follows.
    outsideWall = std::max(outsideWall, app.longestWall);
    outsideCpu = std::max(outsideCpu, app.longestCpu);
    app.longestWall = app.longestCpu = 0;
    RunUntil([&] {
      return dialog.Preview()->ShowsCard() && dialog.Preview()->Card().cacheKey() != cardBefore;
    });
    figures.preview.push_back(clock.nsecsElapsed() / 1e6 - lastKeyAt - kPreviewPauseMs);
    figures.redraw.push_back(app.longestWall);
    figures.redrawCpu.push_back(app.longestCpu);

    // 一键生成, the save step answers at once, the success box closes.
    double boxAt = -1;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        if (boxAt < 0) boxAt = clock.nsecsElapsed() / 1e6;
        box->accept();
      }
    });
    watcher.start(0);
    inSave = true;
    outsideWall = std::max(outsideWall, app.longestWall);
    outsideCpu = std::max(outsideCpu, app.longestCpu);
    dialog.findChild<QPushButton*>(QStringLiteral("generateButton"))->click();
    inSave = false;
    app.longestWall = app.longestCpu = 0;  // the save flow is measured apart
    watcher.stop();
    figures.written.push_back(boxAt - answeredAt);
    lastTick = clock.nsecsElapsed() / 1e6;  // the save flow is measured apart
    RunUntil([] { return false; }, 300);
  }
  figures.outsideSaveGap = outsideSave;
  figures.outsideSaveStall = std::max(outsideWall, app.longestWall);
  figures.outsideSaveStallCpu = std::max(outsideCpu, app.longestCpu);

  std::printf("dialog_bench: %d rounds, key every %d ms, offscreen platform\n", rounds, kKeyGapMs);
  auto row = [](const char* what, const std::vector<double>& v) {
    std::printf("  %-44s median %6.1f ms  max %6.1f ms\n", what, Median(v), Max(v));
  };
  row("longest event while typing, wall", figures.typingStall);
  row("longest event while typing, CPU", figures.typingStallCpu);
  row("longest heartbeat gap while typing", figures.typingGap);
  row("preview shown after the pause", figures.preview);
  row("preview redraw (one event), wall", figures.redraw);
  row("preview redraw (one event), CPU", figures.redrawCpu);
  row("card written after the save step", figures.written);
  std::printf("  %-44s wall %6.1f ms  CPU %6.1f ms  heartbeat gap %6.1f ms\n",
              "longest event outside the save flow", figures.outsideSaveStall,
              figures.outsideSaveStallCpu, figures.outsideSaveGap);
  return 0;
}
