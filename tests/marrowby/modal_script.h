#pragma once
// Drives the modal dialogs, menus and message boxes a test opens: each step
// waits for the next active modal widget (or pop-up menu) of its kind and
// acts on it. Actions go through the event queue, so that no step blocks
// inside another's nested event loop. A modal widget that no step expects
// and that stays on top is a failure and is closed, so a test never hangs.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace marrowby::test {

class ModalScript : public QObject {
  Q_OBJECT
 public:
  using Check = std::function<bool(QWidget*)>;
  using Act = std::function<void(QWidget*)>;

  ModalScript();
  ~ModalScript() override;

  // Waits for a widget of type T; then runs act on it.
  template <typename T>
  ModalScript& Then(std::function<void(T*)> act) {
    steps_.push_back({[](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                      [act](QWidget* w) { act(qobject_cast<T*>(w)); }});
    return *this;
  }

  bool Finished() const { return steps_.empty(); }
  // What went wrong: unexpected widgets, steps never reached.
  const QStringList& Problems() const { return problems_; }
  // Steps not run yet become problems.
  void Finish();

 private:
  void Poll();

  struct Step {
    Check matches;
    Act act;
  };
  std::deque<Step> steps_;
  QStringList problems_;
  QTimer timer_;
  QPointer<QWidget> last_;
  // A modal widget no step wants, and since when it is on top.
  static constexpr int kStrangerMs = 2000;
  QPointer<QWidget> stranger_;
  QElapsedTimer strangerSince_;
};

// Presses a message box's only button; its text is handed to seen first.
void CloseMessageBox(QWidget* box);
// Queued clicks and keys.
void QueueClick(QWidget* button);
void QueueKey(QWidget* widget, int key);

}  // namespace marrowby::test
