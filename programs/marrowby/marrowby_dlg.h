#pragma once
// The generator dialog (template 102): mode buttons, four name fields, the
// kill count, "一键生成", "取消", the banner; right of it, a live preview of
// the card. Thin: the request, the plan, the card and the file are card/'s.
#include <QDialog>
#include <QIcon>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "card/card_file.h"
#include "card/card_engine.h"
#include "card/card_preview.h"
#include "card/card_request.h"
#include "platform/resources/resources.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace marrowby {

namespace dialog {
class CardPreviewView;
struct DialogRequest;
}

class CMarrowbyDlg : public QDialog {
  Q_OBJECT
 public:
  // What the dialog reaches outside itself; tests hand in their own.
  struct Services {
    // Resources: banner, icon, string 101, the card's templates and faces.
    platform::HMODULE module = nullptr;
    // Opens the banner's address; the result is not looked at.
    std::function<bool(const QUrl&)> openUrl;
    // Seconds since 1970 for each plan.
    std::function<std::int64_t()> now;
    // The file to save the card to, empty for cancel. Gets the dialog as
    // owner, the folder to start in and the proposed file name.
    std::function<QString(QWidget*, const QString&, const QString&)> chooseSavePath;
  };
  // The defaults: the executable's resources, the desktop's browser, the
  // clock and the save dialog.
  static Services DefaultServices();

  explicit CMarrowbyDlg(QWidget* parent = nullptr);
  explicit CMarrowbyDlg(Services services, QWidget* parent = nullptr);
  ~CMarrowbyDlg() override;

  int Mode() const { return m_nMode; }
  int TemplateId() const { return m_nTemplateId; }
  const QIcon& Icon() const { return m_hIcon; }
  bool PreviewShown() const { return m_bPreview; }
  void SetPreviewShown(bool shown);
  // The preview as the last redraw left it, shown or not.
  const dialog::CardPreviewView* Preview() const { return m_preview; }

  // The client area of the form alone, and beside the preview.
  static QSize FormSize();
  static QSize SizeWithPreview();

  // Texts of the message boxes the dialog shows itself.
  static QString SavedMessage();

  // The message-box caption: the executable's file name without extension.
  static QString AppName();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void OnModeClicked(int mode);
  void OnGenerate();
  void OnBannerClicked();
  void OnAbout();
  void OnEdited();
  void RedrawPreview();

 private:
  void BuildControls();
  void ShowModeFields();
  dialog::DialogRequest ReadRequest() const;
  void SaveCard(const CardJpeg& jpeg, const CardPlan& plan);
  void ShowMessage(const QString& text, bool warning = false);

  Services m_services;
  int m_nMode = 0;
  int m_nTemplateId = 145;
  QIcon m_hIcon;
  QString m_aboutText;
  bool m_bPreview = true;
  bool m_bEdited = false;  // the preview shows a hint until the first edit
  bool m_bannerPressed = false;  // a left press on the banner awaits its release
  QString m_saveFolder;  // where the last card went, for this run only

  QPushButton* m_generate = nullptr;
  QPushButton* m_cancel = nullptr;
  QLabel* m_banner = nullptr;
  QButtonGroup* m_modes = nullptr;
  // Edits 1003, 1005, 1006, 1007: card order.
  std::array<QLineEdit*, 4> m_names{};
  QLineEdit* m_kills = nullptr;
  // Labels 1010, 1011, 1012 beside edits 1005, 1006, 1007.
  std::array<QLabel*, 3> m_extraLabels{};
  std::unique_ptr<CardEngine> m_engine;  // templates and faces kept between previews
  dialog::CardPreviewView* m_preview = nullptr;
  QLabel* m_previewNote = nullptr;
  QTimer m_previewTimer;
};

}  // namespace marrowby
