#include "programs/marrowby/card_preview_view.h"

#include <QPixmap>

namespace marrowby::dialog {

CardPreviewView::CardPreviewView(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  setTextFormat(Qt::PlainText);
  // No frame: the picture is exactly the widget's size.
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Dark);
  setForegroundRole(QPalette::BrightText);
  setMargin(0);
}

void CardPreviewView::ShowCard(const IImage& picture) {
  // B,G,R,X rows: Qt's RGB32 on a little-endian machine. Copied, since the
  // picture goes when the redraw ends.
  m_card = QImage(picture.GetBits(), picture.GetWidth(), picture.GetHeight(),
                  static_cast<qsizetype>(picture.GetWidth()) * 4, QImage::Format_RGB32)
               .copy();
  setPixmap(QPixmap::fromImage(m_card));
}

void CardPreviewView::ShowMessage(const QString& message) {
  m_card = QImage();
  setText(message);
}

}  // namespace marrowby::dialog
