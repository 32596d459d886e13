#pragma once
// The About box (template 100): the icon, the version line, a notice, "确定".
#include <QDialog>
#include <QIcon>

namespace marrowby {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  CAboutDlg(const QIcon& icon, QWidget* parent);
};

}  // namespace marrowby
