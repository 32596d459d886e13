// The dialog's responsiveness, measured in one process on Qt's offscreen
// platform: a person types a squad request key by key, pauses, and presses
// "一键生成" with the save step answering at once.
//
//   stall while typing  the longest gap of a 1 ms heartbeat between the first
//                       and the last key (keys 90 ms apart)
//   preview             from the end of the pause (150 ms after the last
//                       key) to the new preview on screen
//   written             from the save step's answer to the success box (the
//                       card is on disk by then)
//   stall outside save  the longest heartbeat gap of the whole run, save
//                       flows left out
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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/dialog/card_preview_view.h"
#include "app/dialog/marrowby_dlg.h"

namespace {

using marrowby::CMarrowbyDlg;

constexpr int kKeyGapMs = 90;
constexpr int kPreviewPauseMs = 150;

struct Figures {
  std::vector<double> typingStall, preview, written;
  double outsideSaveStall = 0;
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
  QApplication app(argc, argv);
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
  double phaseStall = 0, outsideSave = 0;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  heartbeat.setInterval(1);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const double now = clock.nsecsElapsed() / 1e6;
    const double gap = now - lastTick;
    lastTick = now;
    phaseStall = std::max(phaseStall, gap);
    if (!inSave) outsideSave = std::max(outsideSave, gap);
  });
  heartbeat.start();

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
    figures.typingStall.push_back(phaseStall);

    // The pause: the preview follows.
    RunUntil([&] {
      return dialog.Preview()->ShowsCard() && dialog.Preview()->Card().cacheKey() != cardBefore;
    });
    figures.preview.push_back(clock.nsecsElapsed() / 1e6 - lastKeyAt - kPreviewPauseMs);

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
    dialog.findChild<QPushButton*>(QStringLiteral("generateButton"))->click();
    inSave = false;
    watcher.stop();
    figures.written.push_back(boxAt - answeredAt);
    lastTick = clock.nsecsElapsed() / 1e6;  // the save flow is measured apart
    RunUntil([] { return false; }, 300);
  }
  figures.outsideSaveStall = outsideSave;

  std::printf("dialog_bench: %d rounds, key every %d ms, offscreen platform\n", rounds, kKeyGapMs);
  std::printf("  %-42s median %6.1f ms  max %6.1f ms\n", "longest stall while typing",
              Median(figures.typingStall), Max(figures.typingStall));
  std::printf("  %-42s median %6.1f ms  max %6.1f ms\n", "preview shown after the pause",
              Median(figures.preview), Max(figures.preview));
  std::printf("  %-42s median %6.1f ms  max %6.1f ms\n", "card written after the save step",
              Median(figures.written), Max(figures.written));
  std::printf("  %-42s        %6.1f ms\n", "longest stall outside the save flow",
              figures.outsideSaveStall);
  return 0;
}
