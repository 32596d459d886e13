// The generator dialog, driven as a person would: clicks, keys, the save
// dialog, the message boxes. Modal widgets are handled by ModalScript.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <vector>

#include "programs/marrowby/about_dlg.h"
#include "programs/marrowby/card_preview_view.h"
#include "programs/marrowby/marrowby_dlg.h"
#include "programs/marrowby/message_box.h"
#include "programs/marrowby/save_failure.h"
#include "modal_script.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"
#include "tests/support/open_files.h"

// Every step ran and nothing unexpected came up.
#define VERIFY_SCRIPT_DONE(script)                                                  \
  do {                                                                            \
    (script).Finish();                                                            \
    QVERIFY2((script).Problems().isEmpty(), qPrintable((script).Problems().join("; "))); \
  } while (false)

namespace marrowby {
namespace {

using test::CloseMessageBox;
using test::ModalScript;
using test::QueueClick;

// A fixed second: the squad coin of 1765843200 is even (template 144).
constexpr std::int64_t kNow = 1765843200;

// Collects what the dialog asked of its injected services, so a test can check URL opening and the
// save step without a browser or file dialog. Tests that count entries reset it with recorder_ =
// {} first.
struct Recorder {
  std::vector<QUrl> opened;
  std::vector<QString> proposed;  // names the save step was offered
  QString answer;                 // what the save step returns
};

// Starts from the dialog's default services and replaces three of them. URL opening records the
// URL and reports success. The clock is fixed at kNow. The save-path chooser records the offered
// name and returns recorder.answer. The lambdas hold the recorder by reference, so it must outlive
// the dialog; the DialogTest member does.
CMarrowbyDlg::Services TestServices(Recorder& recorder) {
  CMarrowbyDlg::Services services = CMarrowbyDlg::DefaultServices();
  services.openUrl = [&recorder](const QUrl& url) {
    recorder.opened.push_back(url);
    return true;
  };
  // With the clock pinned, the template the dialog picks is the same on every run.
  services.now = [] { return kNow; };
  services.chooseSavePath = [&recorder](QWidget*, const QString&, const QString& name) {
    recorder.proposed.push_back(name);
    return recorder.answer;
  };
  return services;
}

// Finds a named descendant of type T. A missing name stops the whole run through qFatal, rather
// than handing a null pointer to the test.
template <typename T = QWidget>
T* Child(const QWidget& dialog, const char* name) {
  T* child = dialog.findChild<T*>(QLatin1String(name));
  if (child == nullptr) qFatal("no child %s", name);
  return child;
}

// Sets the whole text in one call, with no key events. Validation tests use it to place text, such
// as tabs or line breaks, that typing into the kill-count field would not let through.
void Fill(const CMarrowbyDlg& dialog, const char* name, const QString& text) {
  auto* edit = Child<QLineEdit>(dialog, name);
  edit->setText(text);
}

// Types text a character at a time, as a keyboard with an input method
// would deliver it (QTest::keyClicks takes Latin-1 only).
void Type(QWidget* widget, const QString& text) {
  // Each character becomes a press and a release with Key_unknown and the character as the event
  // text. Only that text decides what the field's key handling sees.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// A file that cannot be opened reads as an empty array, so a comparison against expected contents
// fails instead of passing.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// QtTest runs the private slots in declaration order, after initTestCase. recorder_ lives across
// all of them, which is why some tests reset it before counting.
class DialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void startState();
  void modeSwitchShowsHidesAndKeepsTexts();
  void enterGeneratesWithoutClosing();
  void endingTheDialog_data();
  void endingTheDialog();
  void killCountTakesDigitsTypedAndAnythingPasted();
  void validationMessages_data();
  void validationMessages();
  void saveFlowAsksBeforeCreating();
  void saveFlowReplacesWithoutAsking();
  void saveFlowRefusesMissingFolder();
  void cancelWritesNothing();
  void failedWriteIsReportedAndKeepsOldFile();
  void bannerOpensHomePage();
  void saveFailureReasonsAreChinese_data();
  void saveFailureReasonsAreChinese();
  void aboutFromContextMenu();
  void noAboutEntryWithoutString101();
  void previewShowsCardOrMessage();
  void previewCanBeHidden();
  void twoHundredPressesLeaveNothingBehind();

 private:
  Recorder recorder_;
};

namespace {

// The handler that was installed before QuietOffscreen. It is kept so every message not filtered
// still reaches QtTest.
QtMessageHandler g_qtTestHandler = nullptr;

// The offscreen platform says, for every window, what it cannot do (raise,
// grab the keyboard, size hints); that is no news to these tests.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Only warnings starting with this prefix are dropped; everything else is forwarded unchanged.
  if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) {
    return;
  }
  g_qtTestHandler(type, context, message);
}

}  // namespace

// qInstallMessageHandler returns the handler it replaces. Storing it here is what lets
// QuietOffscreen pass other messages on.
void DialogTest::initTestCase() { g_qtTestHandler = qInstallMessageHandler(QuietOffscreen); }

// Checks the first look of the dialog: title, pixel geometry of key controls, solo mode with only
// the first name row and the kill count shown, the default button, focus, tab order and icon
// sizes.
void DialogTest::startState() {
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  // Waits for activation so that focusWidget reports the dialog's initial focus rather than
  // nothing.
  QVERIFY(QTest::qWaitForWindowActive(&dialog));

  QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavirosa吃鸡图生成器"));
  // 373 x 213 dialog units at 6 x 12 base units, rounded as MulDiv rounds.
  QCOMPARE(CMarrowbyDlg::FormSize(), QSize(560, 320));
  // The preview starts shown, so the window is SizeWithPreview, not the bare FormSize.
  // previewCanBeHidden checks the bare size.
  QCOMPARE(dialog.size(), CMarrowbyDlg::SizeWithPreview());
  QCOMPARE(Child(dialog, "generateButton")->geometry(), QRect(158, 285, 75, 24));
  QCOMPARE(Child(dialog, "cancelButton")->geometry(), QRect(368, 285, 75, 24));
  QCOMPARE(Child(dialog, "killsEdit")->geometry(), QRect(371, 185, 99, 24));
  QCOMPARE(Child(dialog, "squadRadio")->geometry(), QRect(411, 153, 48, 15));
  QCOMPARE(Child(dialog, "name4Label")->geometry(), QRect(57, 249, 57, 15));
  QCOMPARE(Child(dialog, "name4Edit")->geometry(), QRect(113, 248, 120, 23));
  // The banner bitmap 1:1 at its control's corner.
  QCOMPARE(Child(dialog, "banner")->geometry(), QRect(11, 11, 538, 120));
  QCOMPARE(Child<QLabel>(dialog, "banner")->pixmap().size(), QSize(538, 120));

  QVERIFY(Child<QRadioButton>(dialog, "soloRadio")->isChecked());
  QCOMPARE(dialog.Mode(), 0);
  // Solo mode under the fixed clock uses template 145.
  QCOMPARE(dialog.TemplateId(), 145);
  for (const char* shown : {"name1Label", "name1Edit", "killsLabel", "killsEdit"}) {
    QVERIFY2(Child(dialog, shown)->isVisible(), shown);
  }
  for (const char* hidden :
       {"name2Label", "name2Edit", "name3Label", "name3Edit", "name4Label", "name4Edit"}) {
    QVERIFY2(!Child(dialog, hidden)->isVisible(), hidden);
  }
  auto* generate = Child<QPushButton>(dialog, "generateButton");
  QVERIFY(generate->isDefault());
  QCOMPARE(QApplication::focusWidget(), generate);

  // Tab order of the template, hidden fields skipped.
  QStringList order;
  // Walks the focus chain from the generate button. It skips hidden widgets and widgets that take
  // no focus, and collects the next four object names.
  QWidget* at = generate;
  for (int i = 0; i < 4; ++i) {
    at = at->nextInFocusChain();
    while (!at->isVisible() || at->focusPolicy() == Qt::NoFocus) at = at->nextInFocusChain();
    order << at->objectName();
  }
  QCOMPARE(order, (QStringList{"cancelButton", "soloRadio", "duoRadio", "squadRadio"}));

  // availableSizes has no promised order, so the list is sorted by width before comparing.
  QList<QSize> sizes = dialog.windowIcon().availableSizes();
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  QCOMPARE(sizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {256, 256}}));
}

// Clicks through squad, solo, duo and squad again. It checks that each mode shows exactly its
// extra name rows, and that hiding a row keeps the text typed into it.
void DialogTest::modeSwitchShowsHidesAndKeepsTexts() {
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  const char* extras[] = {"name2Edit", "name3Edit", "name4Edit"};
  const char* labels[] = {"name2Label", "name3Label", "name4Label"};
  struct Case {
    const char* radio;
    int mode;
    bool shown[3];
  };
  const Case cases[] = {
      {"squadRadio", 2, {true, true, true}},
      {"soloRadio", 0, {false, false, false}},
      {"duoRadio", 1, {true, false, false}},
      {"squadRadio", 2, {true, true, true}},
  };
  // The texts are filled once, in the first case. Squad mode shows every field then, and the later
  // cases hide and show them again.
  bool typed = false;
  for (const Case& c : cases) {
    QTest::mouseClick(Child(dialog, c.radio), Qt::LeftButton);
    QCOMPARE(dialog.Mode(), c.mode);
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(Child(dialog, extras[i])->isVisible(), c.shown[i]);
      QCOMPARE(Child(dialog, labels[i])->isVisible(), c.shown[i]);
    }
    if (!typed) {
      Fill(dialog, "name2Edit", "Bravo");
      Fill(dialog, "name3Edit", "Charlie");
      Fill(dialog, "name4Edit", "Delta");
      Fill(dialog, "killsEdit", "7");
      typed = true;
    }
  }
  QCOMPARE(Child<QLineEdit>(dialog, "name2Edit")->text(), QStringLiteral("Bravo"));
  QCOMPARE(Child<QLineEdit>(dialog, "name3Edit")->text(), QStringLiteral("Charlie"));
  QCOMPARE(Child<QLineEdit>(dialog, "name4Edit")->text(), QStringLiteral("Delta"));
  QCOMPARE(Child<QLineEdit>(dialog, "killsEdit")->text(), QStringLiteral("7"));
  // Switching modes alone leaves the template at 145, even in squad mode. After a generate in
  // squad mode, enterGeneratesWithoutClosing expects 144.
  QCOMPARE(dialog.TemplateId(), 145);
}

// Return in any of three fields generates. The dialog must stay open and never emit finished.
void DialogTest::enterGeneratesWithoutClosing() {
  recorder_ = {};
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  QTest::mouseClick(Child(dialog, "squadRadio"), Qt::LeftButton);
  Fill(dialog, "name1Edit", "abc");
  Fill(dialog, "killsEdit", "12");
  // The spy is attached before any key press, so a finished signal from any of the three presses
  // would be counted.
  QSignalSpy finished(&dialog, &QDialog::finished);
  for (const char* field : {"name1Edit", "killsEdit", "name3Edit"}) {
    Child(dialog, field)->setFocus();
    // name3Edit takes focus and the key only because squad mode made it visible.
    QTest::keyClick(Child(dialog, field), Qt::Key_Return);
  }
  QCOMPARE(recorder_.proposed.size(), std::size_t{3});
  // The offered name joins the first name and the kill count: "abc" and "12" give "abc_12.jpg".
  QCOMPARE(recorder_.proposed.front(), QStringLiteral("abc_12.jpg"));
  QVERIFY(dialog.isVisible());
  QCOMPARE(finished.count(), 0);
  // After generating in squad mode under the fixed clock, the template is 144.
  QCOMPARE(dialog.TemplateId(), 144);
}

// Three ways a person ends the dialog. Each must make exec return Rejected.
void DialogTest::endingTheDialog_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Esc") << "esc";
  QTest::newRow("取消") << "cancel";
  QTest::newRow("close box") << "close";
}

void DialogTest::endingTheDialog() {
  QFETCH(QString, how);
  CMarrowbyDlg dialog(TestServices(recorder_));
  // The script runs its step once the dialog is shown modally. The close is posted on a zero-delay
  // timer, so it runs from inside exec's event loop.
  ModalScript script;
  script.Then<CMarrowbyDlg>([how](CMarrowbyDlg* d) {
    if (how == "esc") test::QueueKey(d, Qt::Key_Escape);
    if (how == "cancel") QueueClick(d->findChild<QPushButton*>("cancelButton"));
    if (how == "close") QTimer::singleShot(0, d, [d] { d->close(); });
  });
  // exec blocks until the queued key, click or close ends the dialog.
  QCOMPARE(dialog.exec(), int(QDialog::Rejected));
  VERIFY_SCRIPT_DONE(script);
}

// Typing "1a2 -b٣" keeps only the digits, including the Arabic-Indic three, and gives "12٣". A
// pasted "x5" is kept in full.
void DialogTest::killCountTakesDigitsTypedAndAnythingPasted() {
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  auto* kills = Child<QLineEdit>(dialog, "killsEdit");
  kills->setFocus();
  Type(kills, QStringLiteral("1a2 -b٣"));
  QCOMPARE(kills->text(), QStringLiteral("12٣"));
  // Fullwidth digits from an input method are digits; its letters are not.
  QInputMethodEvent fullwidth(QString(), {});
  fullwidth.setCommitString(QStringLiteral("３"));
  QApplication::sendEvent(kills, &fullwidth);
  QInputMethodEvent letters(QString(), {});
  // Neither character of this commit is a digit, so the text is unchanged.
  letters.setCommitString(QStringLiteral("三x"));
  QApplication::sendEvent(kills, &letters);
  QCOMPARE(kills->text(), QStringLiteral("12٣３"));
  // Pasting is not filtered: the request's checks judge what arrives.
  QApplication::clipboard()->setText(QStringLiteral("x5"));
  // Ctrl+V inserts the clipboard's "x5" letter and all, leaving the request's checks to reject it.
  QTest::keyClick(kills, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(kills->text(), QStringLiteral("12٣３x5"));
}

// Each row gives the name and kill count placed in the fields, and the text the single message box
// must show.
void DialogTest::validationMessages_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("kills");
  QTest::addColumn<QString>("message");
  const QString tooLong = QStringLiteral("Steam说了名字不能太长，不然就不像真的吃鸡图！");
  const QString missing = QStringLiteral("击杀数不能为空！");
  const QString tooMany = QStringLiteral("击杀数只能小于100！");
  // A 14-unit name with no kill count reports the name. The name is judged before the kill count.
  QTest::newRow("14 units, no kills") << QString(14, u'n') << QString() << tooLong;
  QTest::newRow("empty kills") << "abc" << QString() << missing;
  // A count of zero gets the same message as an empty field.
  QTest::newRow("zero") << "abc" << "0" << missing;
  // 100 is refused; the count must be below 100.
  QTest::newRow("100") << "abc" << "100" << tooMany;
  // Pasted text can hold what typing cannot; it is refused before the
  // card's rules, naming the field.
  QTest::newRow("line break in the name") << QString(14, u'n') + "\nb" << "5"
                                          << QStringLiteral("游戏ID不能含有换行符或其他控制字符！");
  QTest::newRow("tab in the kill count") << "abc" << "5\t"
                                         << QStringLiteral("击杀数不能含有换行符或其他控制字符！");
  QTest::newRow("line separator in the kill count")
      << "abc" << QStringLiteral("1\u2028") << QStringLiteral("击杀数不能含有换行符或其他控制字符！");
}

// Clicks generate with bad input and checks the message box. It must show the expected text, have
// the test caption and one button, be owned by the dialog, be wide enough for its caption, and
// have a close box only. No save may be attempted, and both fields must keep their text.
void DialogTest::validationMessages() {
  QFETCH(QString, name);
  QFETCH(QString, kills);
  QFETCH(QString, message);
  recorder_ = {};
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  Fill(dialog, "name1Edit", name);
  Fill(dialog, "killsEdit", kills);
  QString text, caption;
  int buttons = 0;
  QWidget* owner = nullptr;
  int width = 0;
  Qt::WindowFlags flags;
  ModalScript script;
  // Everything is read before the box is closed, because the box does not exist afterwards.
  script.Then<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    caption = box->windowTitle();
    buttons = int(box->buttons().size());
    owner = box->parentWidget();
    width = box->width();
    flags = box->windowFlags();
    CloseMessageBox(box);
  });
  QTest::mouseClick(Child(dialog, "generateButton"), Qt::LeftButton);
  VERIFY_SCRIPT_DONE(script);
  QCOMPARE(text, message);
  QCOMPARE(caption, QStringLiteral("marrowby_dialog_tests"));
  QCOMPARE(buttons, 1);
  QCOMPARE(owner, &dialog);
  // Wide enough for its caption, and a close button but no maximise one.
  const int captionWidth = QFontMetrics(QApplication::font()).horizontalAdvance(caption);
  // The box must be at least as wide as the caption's text advance plus dialog::kCaptionChrome.
  QVERIFY2(width >= captionWidth + dialog::kCaptionChrome,
           qPrintable(QStringLiteral("%1 < %2").arg(width).arg(captionWidth)));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  // Failing validation never reaches the save step.
  QVERIFY(recorder_.proposed.empty());
  QCOMPARE(Child<QLineEdit>(dialog, "name1Edit")->text(), name);
  QCOMPARE(Child<QLineEdit>(dialog, "killsEdit")->text(), kills);
}

namespace {

// The real save dialog: the test types the file name the way a person
// would, into the dialog's file-name field, and presses Enter.
void TypeFileNameAndSave(QFileDialog* fileDialog, const QString& path) {
  // If the file dialog has no widget named fileNameEdit, it is rejected. The test then fails on
  // its checks instead of waiting for a modal loop nobody ends.
  auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  // Deferred with a zero-delay timer so the typing happens inside the file dialog's own event
  // loop, after it is shown.
  QTimer::singleShot(0, fileDialog, [name, fileDialog, path] {
    if (name == nullptr) {
      fileDialog->reject();
      return;
    }
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
  });
}

// Keeps the test services but puts back the default path chooser, so the save step opens a real
// QFileDialog.
CMarrowbyDlg::Services RealSaveDialog(Recorder& recorder) {
  CMarrowbyDlg::Services services = TestServices(recorder);
  services.chooseSavePath = CMarrowbyDlg::DefaultServices().chooseSavePath;
  return services;
}

}  // namespace

// The first file dialog offers "abc_12.jpg" with the JPEG filter. A name typed without a suffix
// gets ".jpg" added. A new file brings a question: No returns to the file dialog with nothing
// written, and Yes writes the card and shows the saved message.
void DialogTest::saveFlowAsksBeforeCreating() {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("abc_12.jpg"));
  CMarrowbyDlg dialog(RealSaveDialog(recorder_));
  dialog.show();
  Fill(dialog, "name1Edit", "abc");
  Fill(dialog, "killsEdit", "12");

  QString proposed, filter, stillOpenAfterNo, question, saved;
  ModalScript script;
  script
      .Then<QFileDialog>([&](QFileDialog* files) {
        proposed = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        filter = files->selectedNameFilter();
        // The name without its suffix: the dialog adds .jpg.
        TypeFileNameAndSave(files, folder.filePath(QStringLiteral("abc_12")));
      })
      .Then<QMessageBox>([&](QMessageBox* ask) {
        question = ask->text();
        QueueClick(ask->button(QMessageBox::No));
      })
      .Then<QFileDialog>([&](QFileDialog* files) {
        // Records whether the file already exists when the file dialog comes back after No. It
        // must not.
        stillOpenAfterNo = QFile::exists(path) ? QStringLiteral("written") : QStringLiteral("open");
        TypeFileNameAndSave(files, path);
      })
      .Then<QMessageBox>([&](QMessageBox* ask) { QueueClick(ask->button(QMessageBox::Yes)); })
      .Then<QMessageBox>([&](QMessageBox* box) {
        saved = box->text();
        CloseMessageBox(box);
      });
  QTest::mouseClick(Child(dialog, "generateButton"), Qt::LeftButton);
  VERIFY_SCRIPT_DONE(script);
  QCOMPARE(proposed, QStringLiteral("abc_12.jpg"));
  QCOMPARE(filter, QStringLiteral("图片 (*.jpg)"));
  QVERIFY2(question.contains(QStringLiteral("abc_12.jpg")), qPrintable(question));
  QCOMPARE(stillOpenAfterNo, QStringLiteral("open"));
  QCOMPARE(saved, CMarrowbyDlg::SavedMessage());
  const QImage card(path, "JPEG");
  // The saved card decodes as a 1920 x 1080 JPEG.
  QCOMPARE(card.size(), QSize(1920, 1080));
}

// Choosing a file that already exists goes straight to the saved message. The script allows no
// question box in between.
void DialogTest::saveFlowReplacesWithoutAsking() {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("old.jpg"));
  {
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
  }
  CMarrowbyDlg dialog(RealSaveDialog(recorder_));
  dialog.show();
  Fill(dialog, "name1Edit", "abc");
  Fill(dialog, "killsEdit", "12");
  QString saved;
  ModalScript script;
  script.Then<QFileDialog>([&](QFileDialog* files) { TypeFileNameAndSave(files, path); })
      .Then<QMessageBox>([&](QMessageBox* box) {
        saved = box->text();
        CloseMessageBox(box);
      });
  QTest::mouseClick(Child(dialog, "generateButton"), Qt::LeftButton);
  VERIFY_SCRIPT_DONE(script);
  QCOMPARE(saved, CMarrowbyDlg::SavedMessage());
  QCOMPARE(QImage(path, "JPEG").size(), QSize(1920, 1080));
}

// A path inside a folder that does not exist brings a warning naming the path, then the file
// dialog again. The test cancels that dialog, and nothing is created.
void DialogTest::saveFlowRefusesMissingFolder() {
  QTemporaryDir folder;
  const QString missing = folder.filePath(QStringLiteral("no such folder/card.jpg"));
  CMarrowbyDlg dialog(RealSaveDialog(recorder_));
  dialog.show();
  Fill(dialog, "name1Edit", "abc");
  Fill(dialog, "killsEdit", "12");
  QString warning;
  ModalScript script;
  script.Then<QFileDialog>([&](QFileDialog* files) { TypeFileNameAndSave(files, missing); })
      .Then<QMessageBox>([&](QMessageBox* box) {
        warning = box->text();
        CloseMessageBox(box);
      })
      .Then<QFileDialog>([](QFileDialog* files) { QTimer::singleShot(0, files, &QDialog::reject); });
  QTest::mouseClick(Child(dialog, "generateButton"), Qt::LeftButton);
  VERIFY_SCRIPT_DONE(script);
  QVERIFY2(warning.contains(QStringLiteral("no such folder")), qPrintable(warning));
  QVERIFY(QDir(folder.path()).isEmpty());
}

// Two generate presses, each cancelled in the file dialog. Neither may show a box or leave a file
// behind.
void DialogTest::cancelWritesNothing() {
  QTemporaryDir folder;
  CMarrowbyDlg dialog(RealSaveDialog(recorder_));
  dialog.show();
  Fill(dialog, "name1Edit", "abc");
  Fill(dialog, "killsEdit", "12");
  for (int press = 0; press < 2; ++press) {
    ModalScript script;
    script.Then<QFileDialog>([&](QFileDialog* files) {
      files->setDirectory(folder.path());
      QTimer::singleShot(0, files, &QDialog::reject);
    });
    QTest::mouseClick(Child(dialog, "generateButton"), Qt::LeftButton);
    QTest::qWait(20);  // a box shown after the cancel would be seen here
    VERIFY_SCRIPT_DONE(script);
  }
  QVERIFY(QDir(folder.path()).isEmpty());
}

// A write that fails must bring a warning naming the path and the reason. The file already there
// must keep its old bytes, and no other file may be left in the folder.
void DialogTest::failedWriteIsReportedAndKeepsOldFile() {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("card.jpg"));
  {
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old card") == 8);
  }
  recorder_ = {};
  // A non-empty answer is returned straight from the chooser, so no file dialog appears in this
  // test.
  recorder_.answer = path;
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  Fill(dialog, "name1Edit", "abc");
  Fill(dialog, "killsEdit", "12");

  // A file-size limit makes the write fail even for root: the card is about
  // a megabyte.
  rlimit saved{};
  QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
  // With SIGXFSZ ignored, writing past the size limit fails with EFBIG instead of ending the
  // process.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered to 64 KiB. The hard limit stays, so the saved values can be put
  // back.
  small.rlim_cur = 64 * 1024;
  QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);

  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  ModalScript script;
  script.Then<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    icon = box->icon();
    CloseMessageBox(box);
  });
  // The click returns once the script has closed the error box. The limit and handler are restored
  // right after, before any check could leave the test early with them still set.
  QTest::mouseClick(Child(dialog, "generateButton"), Qt::LeftButton);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  VERIFY_SCRIPT_DONE(script);
  QVERIFY2(text.contains(path), qPrintable(text));
  QVERIFY2(text.contains(QStringLiteral("文件太大")), qPrintable(text));
  QVERIFY(text != CMarrowbyDlg::SavedMessage());
  QCOMPARE(icon, QMessageBox::Warning);
  // The old bytes are intact, and the folder holds card.jpg alone: the failed write left no other
  // file.
  QCOMPARE(ReadAll(path), QByteArray("old card"));
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"card.jpg"});
}

namespace {

// Press and double-click events report the left button held; a release reports no buttons held.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

// A left click on the banner opens the home page once, and a right click opens nothing. A full
// double-click sequence opens one more page, not two. A release without a press on the banner
// opens nothing, and neither does a release outside it after a press.
void DialogTest::bannerOpensHomePage() {
  recorder_ = {};
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  QTest::mouseClick(Child(dialog, "banner"), Qt::LeftButton, {}, QPoint(100, 50));
  QCOMPARE(recorder_.opened.size(), std::size_t{1});
  QCOMPARE(recorder_.opened.front(), QUrl(QStringLiteral(MARROWBY_HOME_PAGE_URL)));
  QVERIFY(recorder_.opened.front().isValid());
  QTest::mouseClick(Child(dialog, "banner"), Qt::RightButton, {}, QPoint(100, 50));
  QCOMPARE(recorder_.opened.size(), std::size_t{1});

  // A double click, as Qt delivers it: press, release, double-click press,
  // release. One window, not two.
  QWidget* banner = Child(dialog, "banner");
  const QPoint at(100, 50);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    SendMouse(banner, type, at);
  }
  // The press and release before the double-click press made one click. The count went from 1 to
  // 2, so the sequence as a whole opened one page.
  QCOMPARE(recorder_.opened.size(), std::size_t{2});
  // A release with no press on the banner (dragged in from elsewhere) is no click.
  SendMouse(banner, QEvent::MouseButtonRelease, at);
  QCOMPARE(recorder_.opened.size(), std::size_t{2});
  // Pressed on the banner, released off it: no click either.
  SendMouse(banner, QEvent::MouseButtonPress, at);
  SendMouse(banner, QEvent::MouseButtonRelease, QPoint(-5, 50));
  QCOMPARE(recorder_.opened.size(), std::size_t{2});
}

// The reasons a save meets, in the dialog's language.
void DialogTest::saveFailureReasonsAreChinese_data() {
  // Each row maps an errno value to the reason SaveFailureReason must return.
  QTest::addColumn<int>("error");
  QTest::addColumn<QString>("reason");
  QTest::newRow("missing folder") << ENOENT << QStringLiteral("文件夹不存在。");
  QTest::newRow("permission") << EACCES << QStringLiteral("没有权限写入该文件或文件夹。");
  QTest::newRow("operation not permitted") << EPERM << QStringLiteral("没有权限写入该文件或文件夹。");
  QTest::newRow("read-only file system") << EROFS << QStringLiteral("该位置是只读的，不能写入。");
  QTest::newRow("disk full") << ENOSPC << QStringLiteral("磁盘空间不足。");
  QTest::newRow("quota") << EDQUOT << QStringLiteral("磁盘空间不足。");
  QTest::newRow("file too large") << EFBIG << QStringLiteral("文件太大，超出了允许的大小。");
  QTest::newRow("a folder in the way") << EISDIR << QStringLiteral("已有同名的文件夹。");
  QTest::newRow("a file in the path") << ENOTDIR << QStringLiteral("路径中有一项不是文件夹。");
  QTest::newRow("a device") << EINVAL << QStringLiteral("该名称不是普通文件（例如设备或管道）。");
  QTest::newRow("name too long") << ENAMETOOLONG << QStringLiteral("文件名太长。");
  // A code with no reason of its own falls back to "错误 N：" followed by the system's strerror text.
  QTest::newRow("another") << EXDEV
                           << QStringLiteral("错误 %1：%2")
                                  .arg(EXDEV)
                                  .arg(QString::fromLocal8Bit(std::strerror(EXDEV)));
}

void DialogTest::saveFailureReasonsAreChinese() {
  QFETCH(int, error);
  QFETCH(QString, reason);
  QCOMPARE(dialog::SaveFailureReason(error), reason);
}

namespace {

// Right click on the dialog's own ground, away from every control.
void RightClickGround(QWidget& dialog) {
  const QPoint at(30, 300);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, dialog.mapToGlobal(at));
  QApplication::sendEvent(&dialog, &event);
}

// Lists a menu's entries by text, with separators shown as "---".
QStringList MenuEntries(const QMenu& menu) {
  QStringList entries;
  for (const QAction* action : menu.actions()) {
    entries << (action->isSeparator() ? QStringLiteral("---") : action->text());
  }
  return entries;
}

}  // namespace

// Right-clicks the dialog, picks the last menu entry with Return, and checks the about dialog: its
// title, its size, its version label, and its font, which must be the main dialog's font.
void DialogTest::aboutFromContextMenu() {
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  QStringList entries;
  QString title, version;
  QSize size;
  QFont face;
  ModalScript script;
  script
      .Then<QMenu>([&](QMenu* menu) {
        entries = MenuEntries(*menu);
        // The last action is the about entry; it is made active so Return triggers it.
        menu->setActiveAction(menu->actions().back());
        test::QueueKey(menu, Qt::Key_Return);
      })
      .Then<CAboutDlg>([&](CAboutDlg* about) {
        title = about->windowTitle();
        size = about->size();
        face = about->font();
        version = about->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text();
        QueueClick(about->findChild<QPushButton*>(QStringLiteral("aboutOk")));
      });
  RightClickGround(dialog);
  QTRY_VERIFY(script.Finished());
  VERIFY_SCRIPT_DONE(script);
  // mid(1) skips the first entry, the preview switch, as noAboutEntryWithoutString101 shows when
  // it is the only entry.
  QCOMPARE(entries.mid(1), (QStringList{"---", QStringLiteral("关于 Marrowby(&A)...")}));
  QCOMPARE(title, QStringLiteral("关于 Marrowby"));
  QCOMPARE(size, QSize(353, 83));  // 235 x 55 dialog units
  QCOMPARE(version, QStringLiteral("Marrowby 1.0 版"));
  // The template's own face, not the application's default.
  QCOMPARE(face, dialog.font());
}

// With a module that loads but has no resources, the context menu holds only the preview switch,
// with no separator and no about entry.
void DialogTest::noAboutEntryWithoutString101() {
  // A file with no resource pack is a module with no resources at all.
  QTemporaryDir folder;
  const QString empty = folder.filePath(QStringLiteral("empty.bin"));
  {
    QFile file(empty);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("no pack here") > 0);
  }
  const std::u16string path = empty.toStdU16String();
  // The module is loaded from a file with no resource pack. It is freed only after the inner scope
  // has destroyed the dialog that uses it.
  const platform::HMODULE module = platform::LoadLibraryW(path.c_str());
  QVERIFY(module != nullptr);
  CMarrowbyDlg::Services services = TestServices(recorder_);
  services.module = module;
  {
    CMarrowbyDlg dialog(services);
    dialog.show();
    QStringList entries;
    ModalScript script;
    script.Then<QMenu>([&](QMenu* menu) {
      entries = MenuEntries(*menu);
      QTimer::singleShot(0, menu, &QMenu::close);
    });
    RightClickGround(dialog);
    QTRY_VERIFY(script.Finished());
    VERIFY_SCRIPT_DONE(script);
    QCOMPARE(entries.size(), 1);  // the preview switch alone
  }
  platform::FreeLibrary(module);
}

// As the fields change, the preview shows a validation message or a 480 x 270 card. The note under
// it names the fields drawn condensed or cut, and returns to its plain text once everything fits.
void DialogTest::previewShowsCardOrMessage() {
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  const dialog::CardPreviewView* preview = dialog.Preview();
  QTest::mouseClick(Child(dialog, "duoRadio"), Qt::LeftButton);
  auto* kills = Child<QLineEdit>(dialog, "killsEdit");
  Type(Child(dialog, "name1Edit"), QStringLiteral("小明"));
  QTRY_COMPARE(preview->Message(), QStringLiteral("击杀数不能为空！"));
  Type(kills, QStringLiteral("12"));
  QTRY_VERIFY(preview->ShowsCard());
  const QImage card = preview->Card();
  QCOMPARE(card.size(), QSize(480, 270));
  // The template's panel and sky differ: a blank or one-colour picture is wrong.
  QVERIFY(card.pixel(20, 135) != card.pixel(400, 20));
  // Typing "0" after "12" makes the count 120, which is over the limit.
  Type(kills, QStringLiteral("0"));  // 120
  QTRY_COMPARE(preview->Message(), QStringLiteral("击杀数只能小于100！"));

  // Under the preview: the texts drawn condensed or cut, by their labels.
  auto* note = Child<QLabel>(dialog, "previewNote");
  const QString plain = note->text();
  kills->clear();
  // Leading zeros make a long text for the value 5, so the kill count is cut.
  Type(kills, QStringLiteral("0000000000000000005"));  // 5, in a place for two digits
  QTRY_COMPARE(note->text(), QStringLiteral("太宽被截断：击杀数。"));
  Type(Child(dialog, "name2Edit"), QStringLiteral("VeryLongTeammateName_01"));
  QTRY_COMPARE(note->text(), QStringLiteral("太宽已压缩：游戏ID2；太宽被截断：击杀数。"));
  kills->clear();
  Type(kills, QStringLiteral("5"));
  // With the count short again, only the condensed second name is left in the note.
  QTRY_COMPARE(note->text(), QStringLiteral("太宽已压缩：游戏ID2。"));
  Child<QLineEdit>(dialog, "name2Edit")->clear();
  Type(Child(dialog, "name1Edit"), QStringLiteral("a"));  // all fit: the note is back
  QTRY_COMPARE(note->text(), plain);
}

// The first menu entry turns the preview off and shrinks the window to the 560 x 320 form size.
// SetPreviewShown(true) brings back the larger size.
void DialogTest::previewCanBeHidden() {
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  ModalScript script;
  script.Then<QMenu>([](QMenu* menu) {
    menu->setActiveAction(menu->actions().front());
    test::QueueKey(menu, Qt::Key_Return);
  });
  RightClickGround(dialog);
  QTRY_VERIFY(script.Finished());
  VERIFY_SCRIPT_DONE(script);
  QVERIFY(!dialog.PreviewShown());
  QVERIFY(!dialog.Preview()->isVisible());
  QCOMPARE(dialog.size(), QSize(560, 320));
  dialog.SetPreviewShown(true);
  QCOMPARE(dialog.size(), CMarrowbyDlg::SizeWithPreview());
}

// Counts GDI objects, private font registrations, open files, heap use and widgets after warm-up
// presses. It then checks that 200 more presses, some saving and some cancelled, leave these
// counts where they were.
void DialogTest::twoHundredPressesLeaveNothingBehind() {
  QTemporaryDir folder;
  recorder_ = {};
  CMarrowbyDlg dialog(TestServices(recorder_));
  dialog.show();
  QTest::mouseClick(Child(dialog, "squadRadio"), Qt::LeftButton);
  Fill(dialog, "name1Edit", QStringLiteral("小明"));
  Fill(dialog, "name2Edit", "Rook");
  Fill(dialog, "killsEdit", "12");
  // The preview keeps the templates it last drew; let it draw before counting.
  QTRY_VERIFY(dialog.Preview()->ShowsCard());
  auto* generate = Child(dialog, "generateButton");
  int boxes = 0;
  // Each press uses its own script, and press returns false on any unexpected modal widget. A
  // cancelled press that showed a box would therefore fail.
  auto press = [&](int i) {
    // Every tenth card is saved (and its success box closed); the others
    // are cancelled at the save step.
    recorder_.answer = i % 10 == 0 ? folder.filePath(QStringLiteral("card.jpg")) : QString();
    ModalScript script;
    if (i % 10 == 0) {
      script.Then<QMessageBox>([&](QMessageBox* box) {
        ++boxes;
        CloseMessageBox(box);
      });
    }
    QTest::mouseClick(generate, Qt::LeftButton);
    script.Finish();
    // What Qt deletes later (message-box windows) goes at the outer loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!script.Problems().isEmpty()) qWarning() << script.Problems();
    return script.Problems().isEmpty();
  };
  // The first 20 presses fill the caches before the baseline counts are taken.
  for (int i = 0; i < 20; ++i) QVERIFY(press(i));  // caches fill on the first cards
  const std::size_t objects = platform::GdiLiveObjectCount();
  const std::size_t fonts = platform::PrivateFontRegistrationCount();
  const int files = test::OpenFileCount();
  const std::size_t heap = mallinfo2().uordblks;
  const qsizetype widgets = QApplication::allWidgets().size();
  boxes = 0;
  // For i from 0 to 199, every multiple of ten saves, so exactly 20 success boxes are expected.
  for (int i = 0; i < 200; ++i) QVERIFY(press(i));
  QCOMPARE(boxes, 20);
  QCOMPARE(platform::GdiLiveObjectCount(), objects);
  QCOMPARE(platform::PrivateFontRegistrationCount(), fonts);
  // Open files may drop below the baseline but not rise above it.
  QVERIFY(test::OpenFileCount() <= files);
  QCOMPARE(QApplication::allWidgets().size(), widgets);
  // The sanitizers keep their own books. With glibc's allocator, Qt's caches
  // (glyphs, styles) still grow a little; one card left behind would be
  // 8 MiB of canvas or a megabyte of JPEG.
  if (mallinfo2().uordblks != 0) {
    // The heap may grow by up to 2 MiB. That is less than one leftover canvas or JPEG.
    QVERIFY2(mallinfo2().uordblks < heap + 2 * 1024 * 1024,
             qPrintable(QString::number(mallinfo2().uordblks - heap)));
  }
}

}  // namespace marrowby

// QTEST_MAIN creates the application and runs DialogTest's slots. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(marrowby::DialogTest)
#include "dialog_test.moc"
