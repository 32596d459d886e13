/*
 * Builds the fixed-size About dialog by hand, placing each child in dialog units converted to
 * pixels after the dialog's face is set. The icon, two plain-text labels and a default button are
 * children of the dialog, and the button closes it by accepting.
 */
#include "programs/marrowby/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "programs/marrowby/dialog_face.h"
#include "programs/marrowby/common/dialog_units.h"

namespace marrowby {
namespace {

using dialog::DluRect;
using dialog::DluToPixels;
using dialog::PixelRect;

// Converts a rectangle in dialog units to pixels and applies it as the widget's geometry.
void Place(QWidget* widget, DluRect dlu) {
  const PixelRect r = DluToPixels(dlu);
  widget->setGeometry(r.x, r.y, r.width, r.height);
}

}  // namespace

CAboutDlg::CAboutDlg(const QIcon& icon, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("关于 Marrowby"));
  // Template 100's own face: 12-pixel labels clip in a larger default one.
  dialog::UseDialogFace(this);
  // Title bar and close button only, with no minimise or maximise buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // The client area is 235 by 55 dialog units, turned into pixels and fixed so the user cannot
  // resize it.
  const PixelRect client = DluToPixels({0, 0, 235, 55});
  setFixedSize(client.width, client.height);

  // A static icon control shows the icon at its own size, 32 x 32.
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("aboutIcon"));
  const PixelRect iconAt = DluToPixels({11, 17, 20, 20});
  // Only the position comes from the dialog-unit box; the size stays 32 by 32 pixels, so the
  // pixmap is not scaled.
  picture->setGeometry(iconAt.x, iconAt.y, 32, 32);
  picture->setPixmap(icon.pixmap(32, 32));

  auto* version = new QLabel(QStringLiteral("Marrowby 1.0 版"), this);
  version->setObjectName(QStringLiteral("aboutVersion"));
  version->setTextFormat(Qt::PlainText);
  Place(version, {40, 10, 119, 8});

  auto* notice = new QLabel(QStringLiteral("图中分数均为虚构，仅供娱乐。"), this);
  notice->setObjectName(QStringLiteral("aboutNotice"));
  notice->setTextFormat(Qt::PlainText);
  Place(notice, {40, 25, 119, 8});

  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName(QStringLiteral("aboutOk"));
  ok->setDefault(true);
  Place(ok, {178, 7, 50, 16});
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok->setFocus();
}

}  // namespace marrowby
