/*
 * Gives a window the Song face at 12 px when the font database has it; otherwise Qt's default is
 * left.
 */
#include "programs/marrowby/dialog_face.h"

#include <QFont>
#include <QFontDatabase>
#include <QWidget>

namespace marrowby::dialog {

void UseDialogFace(QWidget* window) {
  if (!QFontDatabase::hasFamily(QLatin1String(kSongFace))) return;
  QFont song{QString::fromLatin1(kSongFace)};
  song.setPixelSize(kSongPixelSize);
  window->setFont(song);
}

}  // namespace marrowby::dialog
