#pragma once
// The kill-count field: typed characters must be decimal digits (any script's,
// so fullwidth digits from an input method pass); pasted or dropped text goes
// in as it is and the card request's checks judge it. A QValidator would
// also block pasting, so keys and input-method commits are filtered instead.
#include <QLineEdit>

namespace marrowby::dialog {

class KillCountEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

  // True when every character is a decimal digit (Unicode category Nd).
  static bool AllDecimalDigits(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
};

}  // namespace marrowby::dialog
