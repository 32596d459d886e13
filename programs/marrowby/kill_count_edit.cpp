#include "programs/marrowby/kill_count_edit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStringView>

namespace marrowby::dialog {

bool KillCountEdit::AllDecimalDigits(const QString& text) {
  for (const char32_t c : QStringView(text).toUcs4()) {
    if (QChar::category(c) != QChar::Number_DecimalDigit) return false;
  }
  return true;
}

void KillCountEdit::keyPressEvent(QKeyEvent* event) {
  // Shortcuts (paste, undo, select all) carry control characters or no text
  // and go through; only printable text is judged.
  const QString text = event->text();
  const bool printable = !text.isEmpty() && !text.front().isNonCharacter() &&
                         text.front().category() != QChar::Other_Control;
  const bool shortcut = event->modifiers() & Qt::ControlModifier;
  if (printable && !shortcut && !AllDecimalDigits(text)) {
    QApplication::beep();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void KillCountEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (event->commitString().isEmpty() || AllDecimalDigits(event->commitString())) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QApplication::beep();
  // Keep the composition's end (the pre-edit text goes away), drop the text.
  QInputMethodEvent dropped(event->preeditString(), event->attributes());
  QLineEdit::inputMethodEvent(&dropped);
}

}  // namespace marrowby::dialog
