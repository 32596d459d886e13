#pragma once
// The save dialog of a card: one filter "图片 (*.jpg)", suffix jpg added when
// none is typed, the folder must exist, an existing file is replaced without
// a question, and a file that does not exist yet is made only after the user
// agrees; answering No keeps the file dialog open.
//
// Qt's own widget dialog, never the desktop's: a native dialog would close
// before the create question could be asked, and this one can be driven by
// tests like any other widget.
#include <QFileDialog>

namespace marrowby::dialog {

class CardSaveDialog : public QFileDialog {
  Q_OBJECT
 public:
  CardSaveDialog(QWidget* owner, const QString& folder, const QString& proposedName);

  // The chosen file, or empty when cancelled. Modal to owner.
  static QString Run(QWidget* owner, const QString& folder, const QString& proposedName);

 public slots:
  void accept() override;
};

}  // namespace marrowby::dialog
