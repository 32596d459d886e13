/*
 * A 5 ms timer polls for the topmost pop-up or modal widget and hands each new one to the step at
 * the front of a queue. A dialog or menu that no step matches is closed, but only after it has
 * stayed on top for kStrangerMs, and it is recorded as a problem. Finish stops polling and turns
 * any steps not yet run into problems. The free helpers post clicks and key presses to the event
 * queue, so a step's action returns before the widget's nested loop handles them.
 */
#include "modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

namespace marrowby::test {

ModalScript::ModalScript() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &ModalScript::Poll);
  timer_.start();
}

ModalScript::~ModalScript() = default;

void ModalScript::Finish() {
  timer_.stop();
  if (!steps_.empty()) {
    problems_ << QStringLiteral("%1 step(s) never reached").arg(steps_.size());
    steps_.clear();
  }
}

void ModalScript::Poll() {
  QWidget* widget = QApplication::activePopupWidget();
  if (widget == nullptr) widget = QApplication::activeModalWidget();
  // last_ keeps a widget that was already handled from being acted on twice while it is still
  // closing.
  if (widget == nullptr || widget == last_ || !widget->isVisible()) return;
  if (steps_.empty() || !steps_.front().matches(widget)) {
    if (qobject_cast<QDialog*>(widget) == nullptr && qobject_cast<QMenu*>(widget) == nullptr) {
      return;  // the test's own top-level window
    }
    // A modal widget is briefly on top again while the one above it closes
    // (its nested loop has not returned yet); only one that stays is wrong.
    if (widget != stranger_) {
      stranger_ = widget;
      strangerSince_.start();
      return;
    }
    if (strangerSince_.elapsed() < kStrangerMs) return;
    problems_ << QStringLiteral("unexpected %1 \"%2\"")
                     .arg(QLatin1String(widget->metaObject()->className()), widget->windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(widget)) problems_.last() += u' ' + box->text();
    last_ = widget;
    widget->close();
    return;
  }
  // The step is copied and popped before it acts, so an action that opens a further modal widget
  // finds the queue already advanced.
  const Step step = steps_.front();
  steps_.pop_front();
  last_ = widget;
  stranger_ = nullptr;
  step.act(widget);
}

void CloseMessageBox(QWidget* widget) {
  auto* box = qobject_cast<QMessageBox*>(widget);
  if (box != nullptr && !box->buttons().isEmpty()) QueueClick(box->buttons().front());
}

void QueueClick(QWidget* button) {
  // With button as the context object, the queued call is dropped if the button is destroyed
  // first; a widget that is not a button is ignored.
  QTimer::singleShot(0, button, [button] {
    if (auto* b = qobject_cast<QAbstractButton*>(button)) b->click();
  });
}

void QueueKey(QWidget* widget, int key) {
  QTimer::singleShot(0, widget, [widget, key] { QTest::keyClick(widget, Qt::Key(key)); });
}

}  // namespace marrowby::test
