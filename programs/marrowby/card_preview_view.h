#pragma once
// Where the preview is drawn: the scaled card, or, while the request is
// invalid, the message "一键生成" would show.
#include <QImage>
#include <QLabel>

#include "imaging/image.h"

namespace marrowby::dialog {

class CardPreviewView : public QLabel {
  Q_OBJECT
 public:
  explicit CardPreviewView(QWidget* parent);

  void ShowCard(const IImage& picture);
  void ShowMessage(const QString& message);

  bool ShowsCard() const { return !m_card.isNull(); }
  const QImage& Card() const { return m_card; }
  QString Message() const { return ShowsCard() ? QString() : text(); }

 private:
  QImage m_card;
};

}  // namespace marrowby::dialog
