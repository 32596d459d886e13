#include "programs/marrowby/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace marrowby::dialog {

void FitMessageBox(QMessageBox& box) {
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowCloseButtonHint);
  // The caption is drawn by the window manager in about the application's
  // face; QMessageBox keeps to its layout, so a spacer across it sets the
  // least width.
  const int caption =
      QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle()) + kCaptionChrome;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(caption, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
    // A box of one size: window managers then offer no maximising at all.
    grid->setSizeConstraint(QLayout::SetFixedSize);
  }
}

}  // namespace marrowby::dialog
