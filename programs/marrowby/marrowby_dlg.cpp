/*
 * Builds and runs the generator dialog. Controls are placed from dialog-unit rectangles, and the
 * mode radios show or hide the extra name fields. Each edit restarts a single-shot timer, and its
 * timeout redraws the preview. Pressing 一键生成 reads the fields, shows the refusal or plans the card
 * at the current second, makes the JPEG and only then asks where to save it. The module, URL
 * opener, clock and save-path chooser come in a Services value. A context menu toggles the preview
 * and opens the about box, and a left click on the banner opens the home page.
 */
#include "programs/marrowby/marrowby_dlg.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <cerrno>
#include <utility>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <ctime>
#include <string>

#include "card/card_file_name.h"
#include "programs/marrowby/about_dlg.h"
#include "programs/marrowby/card_preview_view.h"
#include "programs/marrowby/card_save_dialog.h"
#include "programs/marrowby/dialog_face.h"
#include "programs/marrowby/dialog_request.h"
#include "programs/marrowby/dialog_resources.h"
#include "programs/marrowby/common/dialog_units.h"
#include "programs/marrowby/kill_count_edit.h"
#include "programs/marrowby/message_box.h"
#include "programs/marrowby/save_failure.h"
#include "platform/base/utf.h"

namespace marrowby {
namespace {

using dialog::DluRect;
using dialog::DluToPixels;
using dialog::PixelRect;

// Template 102.
constexpr DluRect kDialogSize{0, 0, 373, 213};
constexpr DluRect kGenerateAt{105, 190, 50, 16};
constexpr DluRect kCancelAt{245, 190, 50, 16};
constexpr DluRect kBannerAt{7, 7, 359, 80};
constexpr DluRect kSoloAt{57, 101, 32, 10};
constexpr DluRect kDuoAt{165, 101, 32, 10};
constexpr DluRect kSquadAt{274, 102, 32, 10};
constexpr DluRect kName1LabelAt{37, 125, 38, 10};
constexpr DluRect kKillsLabelAt{194, 124, 54, 10};
constexpr DluRect kName1At{75, 123, 80, 15};
constexpr DluRect kKillsAt{247, 123, 66, 16};
constexpr DluRect kName2LabelAt{37, 147, 38, 10};
constexpr DluRect kName2At{75, 144, 80, 15};
constexpr DluRect kName3LabelAt{196, 146, 38, 10};  // "游戏ID4:"
constexpr DluRect kName3At{247, 143, 80, 15};
constexpr DluRect kName4LabelAt{38, 166, 38, 10};  // "游戏ID3:"
constexpr DluRect kName4At{75, 165, 80, 15};

// The preview, right of the form: a 16:9 box level with the banner.
constexpr int kPreviewWidth = 480;
constexpr int kPreviewHeight = 270;
constexpr int kPreviewMargin = 11;
// Typing pauses shorter than this keep restarting the timer, so a burst of keys redraws once, 150
// ms after the last key.
constexpr int kPreviewPauseMs = 150;
// Under the preview, unless a text does not fit (dialog::TextFitNote).
const QString kPreviewNote = QStringLiteral("预览：分数在按下“一键生成”时重新生成。");

// Converts through the 6 x 12 base units. For example, the Generate button's {105, 190, 50, 16}
// becomes x 158, y 285, 75 x 24 pixels.
void Place(QWidget* widget, DluRect dlu) {
  const PixelRect r = DluToPixels(dlu);
  widget->setGeometry(r.x, r.y, r.width, r.height);
}

QLabel* MakeLabel(const QString& text, const char* name, DluRect at, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  Place(label, at);
  return label;
}

// The edit type defaults to QLineEdit; the kills field passes KillCountEdit to get its typed-digit
// filter.
template <typename Edit = QLineEdit>
Edit* MakeEdit(const char* name, DluRect at, QWidget* parent) {
  auto* edit = new Edit(parent);
  edit->setObjectName(QLatin1String(name));
  Place(edit, at);
  return edit;
}

// The save dialog starts in the last folder saved to if it still exists, else in the user's
// pictures folder, else in the home folder.
QString StartFolder(const QString& lastFolder) {
  if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) return lastFolder;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  return QDir::homePath();
}

}  // namespace

// Gives the real services: this executable's module for resources, the desktop URL opener, the
// wall clock in whole seconds and the card save dialog.
CMarrowbyDlg::Services CMarrowbyDlg::DefaultServices() {
  Services services;
  services.module = platform::GetModuleHandleW(nullptr);
  services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  services.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
  services.chooseSavePath = &dialog::CardSaveDialog::Run;
  return services;
}

// The template's 373 x 213 units round to a 560 x 320 pixel form.
QSize CMarrowbyDlg::FormSize() {
  const PixelRect r = DluToPixels(kDialogSize);
  return {r.width, r.height};
}

QSize CMarrowbyDlg::SizeWithPreview() {
  // The preview adds its width and a margin on the right: 560 + 480 + 11 = 1051 pixels wide, at
  // the form's height.
  return {FormSize().width() + kPreviewWidth + kPreviewMargin, FormSize().height()};
}

QString CMarrowbyDlg::SavedMessage() { return QStringLiteral("保存图片成功！"); }

// The message boxes' title is the executable's name without its extensions, or marrowby when the
// path gives no name.
QString CMarrowbyDlg::AppName() {
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return name.isEmpty() ? QStringLiteral("marrowby") : name;
}

CMarrowbyDlg::CMarrowbyDlg(QWidget* parent) : CMarrowbyDlg(DefaultServices(), parent) {}

CMarrowbyDlg::CMarrowbyDlg(Services services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)) {
  // A caller may pass only some services, and each empty one takes the default; the module is used
  // as given.
  const Services defaults = DefaultServices();
  if (!m_services.openUrl) m_services.openUrl = defaults.openUrl;
  if (!m_services.now) m_services.now = defaults.now;
  if (!m_services.chooseSavePath) m_services.chooseSavePath = defaults.chooseSavePath;
  // The engine is given the same module the icon, banner and about string are read from.
  m_engine = std::make_unique<CardEngine>(m_services.module);

  setWindowTitle(QStringLiteral("Tavirosa吃鸡图生成器"));
  // CustomizeWindowHint keeps only the title, system menu and close button: there is no minimize
  // or maximize, and setFixedSize below stops resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog::UseDialogFace(this);
  m_hIcon = dialog::LoadAppIcon(m_services.module);
  setWindowIcon(m_hIcon);
  m_aboutText = dialog::LoadResourceString(m_services.module, dialog::kAboutMenuStringId);

  // Controls come first: ShowModeFields needs m_names and m_extraLabels, and SetPreviewShown needs
  // m_preview and m_previewNote.
  BuildControls();
  ShowModeFields();

  m_previewTimer.setSingleShot(true);
  m_previewTimer.setInterval(kPreviewPauseMs);
  connect(&m_previewTimer, &QTimer::timeout, this, &CMarrowbyDlg::RedrawPreview);
  // Sizes the window for the preview; the timer starts here only if an edit has already been
  // recorded.
  SetPreviewShown(true);
  m_generate->setFocus();
}

CMarrowbyDlg::~CMarrowbyDlg() = default;

void CMarrowbyDlg::BuildControls() {
  // Created in the template's tab order.
  m_generate = new QPushButton(QStringLiteral("一键生成"), this);
  m_generate->setObjectName(QStringLiteral("generateButton"));
  // As the default button, Generate is pressed by Enter in any field.
  m_generate->setDefault(true);
  Place(m_generate, kGenerateAt);
  connect(m_generate, &QPushButton::clicked, this, &CMarrowbyDlg::OnGenerate);

  m_cancel = new QPushButton(QStringLiteral("取消"), this);
  m_cancel->setObjectName(QStringLiteral("cancelButton"));
  Place(m_cancel, kCancelAt);
  // Cancel rejects the dialog, which ends exec in InitInstance and so the process.
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  // A bitmap static control takes the size of its bitmap, shown 1:1.
  m_banner = new QLabel(this);
  m_banner->setObjectName(QStringLiteral("banner"));
  Place(m_banner, kBannerAt);
  // Without a decodable bitmap the label keeps its template size; it stays blank but can still be
  // clicked.
  const QPixmap banner = dialog::LoadBannerBitmap(m_services.module);
  if (!banner.isNull()) {
    m_banner->setPixmap(banner);
    m_banner->resize(banner.size());
  }
  m_banner->setCursor(Qt::PointingHandCursor);
  // Clicks on the banner are handled in eventFilter.
  m_banner->installEventFilter(this);

  m_modes = new QButtonGroup(this);
  const std::array<std::pair<const char*, DluRect>, 3> radios{{
      {"soloRadio", kSoloAt}, {"duoRadio", kDuoAt}, {"squadRadio", kSquadAt}}};
  // The button id is the mode index, so CardMode(mode), the id and m_nMode all agree.
  for (int mode = 0; mode < 3; ++mode) {
    const std::string_view caption = CardModeCaption(CardMode(mode));
    auto* radio = new QRadioButton(QString::fromUtf8(caption.data(), qsizetype(caption.size())), this);
    radio->setObjectName(QLatin1String(radios[mode].first));
    Place(radio, radios[mode].second);
    m_modes->addButton(radio, mode);
  }
  // Solo is checked before idToggled is connected, so OnModeClicked does not run during
  // construction.
  m_modes->button(0)->setChecked(true);
  connect(m_modes, &QButtonGroup::idToggled, this, [this](int mode, bool checked) {
    if (checked) OnModeClicked(mode);
  });

  MakeLabel(QStringLiteral("游戏ID:"), "name1Label", kName1LabelAt, this);
  MakeLabel(QStringLiteral("游戏击杀数："), "killsLabel", kKillsLabelAt, this);
  m_names[0] = MakeEdit("name1Edit", kName1At, this);
  m_kills = MakeEdit<dialog::KillCountEdit>("killsEdit", kKillsAt, this);
  m_extraLabels[0] = MakeLabel(QStringLiteral("游戏ID2:"), "name2Label", kName2LabelAt, this);
  m_names[1] = MakeEdit("name2Edit", kName2At, this);
  m_extraLabels[1] = MakeLabel(QStringLiteral("游戏ID4:"), "name3Label", kName3LabelAt, this);
  m_names[2] = MakeEdit("name3Edit", kName3At, this);
  m_extraLabels[2] = MakeLabel(QStringLiteral("游戏ID3:"), "name4Label", kName4LabelAt, this);
  m_names[3] = MakeEdit("name4Edit", kName4At, this);
  // textEdited fires for the user's edits, not for setText, so only typing, pasting or
  // input-method text schedules a redraw.
  for (QLineEdit* edit : {m_names[0], m_kills, m_names[1], m_names[2], m_names[3]}) {
    connect(edit, &QLineEdit::textEdited, this, &CMarrowbyDlg::OnEdited);
  }

  QWidget* order[] = {m_generate,  m_cancel,  m_modes->button(0), m_modes->button(1),
                      m_modes->button(2), m_names[0], m_kills, m_names[1], m_names[2],
                      m_names[3]};
  // Chains each widget to the next, in the template's order.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  m_preview = new dialog::CardPreviewView(this);
  m_preview->setObjectName(QStringLiteral("preview"));
  // The preview starts at the form's right edge, x = 560, and sits inside the 11-pixel margin
  // added to the width.
  m_preview->setGeometry(FormSize().width(), kPreviewMargin, kPreviewWidth,
                         kPreviewHeight);
  m_preview->ShowMessage(QStringLiteral("填好游戏ID和击杀数，这里就是图片的样子。"));
  m_previewNote = new QLabel(kPreviewNote, this);
  m_previewNote->setObjectName(QStringLiteral("previewNote"));
  m_previewNote->setTextFormat(Qt::PlainText);
  m_previewNote->setWordWrap(true);  // a note naming every field takes two lines
  m_previewNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // 34 pixels leave room for two wrapped lines under the preview.
  m_previewNote->setGeometry(FormSize().width(), kPreviewMargin + kPreviewHeight + 6,
                             kPreviewWidth, 34);
  m_previewNote->setForegroundRole(QPalette::PlaceholderText);
}

// Hiding the preview stops a pending redraw. Showing it again restarts the timer only if some edit
// happened, since OnEdited skips the timer while the preview is hidden.
void CMarrowbyDlg::SetPreviewShown(bool shown) {
  m_bPreview = shown;
  m_preview->setVisible(shown);
  m_previewNote->setVisible(shown);
  setFixedSize(shown ? SizeWithPreview() : FormSize());
  if (shown) {
    // Edits made while it was away are shown when it comes back.
    if (m_bEdited) m_previewTimer.start();
  } else {
    m_previewTimer.stop();
  }
}

void CMarrowbyDlg::ShowModeFields() {
  // Duo shows only the second name; squad shows all three extra names.
  const bool duoOrSquad = m_nMode == 1 || m_nMode == 2;
  const bool squad = m_nMode == 2;
  const bool shown[3] = {duoOrSquad, squad, squad};
  for (int i = 0; i < 3; ++i) {
    m_extraLabels[i]->setVisible(shown[i]);
    m_names[i + 1]->setVisible(shown[i]);
  }
}

void CMarrowbyDlg::OnModeClicked(int mode) {
  // Ids outside 0..2 are ignored. A mode change counts as an edit, so the preview redraws for the
  // new card.
  if (mode < 0 || mode > 2) return;
  m_nMode = mode;
  ShowModeFields();
  OnEdited();
}

dialog::DialogRequest CMarrowbyDlg::ReadRequest() const {
  std::array<QString, 4> names;
  // All four edits are read, hidden or not; which names count is left to the reader, through the
  // mode caption.
  for (std::size_t i = 0; i < m_names.size(); ++i) names[i] = m_names[i]->text();
  const std::string_view caption = CardModeCaption(CardMode(m_nMode));
  return dialog::ReadDialogRequest(QString::fromUtf8(caption.data(), qsizetype(caption.size())),
                                   names, m_kills->text());
}

void CMarrowbyDlg::OnGenerate() {
  const dialog::DialogRequest read = ReadRequest();
  // A refusal is shown in a box, and nothing is planned or saved.
  if (!read.refusal.isEmpty()) {
    ShowMessage(read.refusal);
    return;
  }
  // The card is planned again at this press's second, not taken from the preview; m_nTemplateId
  // keeps the template of the last press.
  const CardPlan plan = PlanCard(read.request, m_services.now());
  m_nTemplateId = plan.templateId;
  // Composed and encoded before the file is chosen, so that the card is on
  // disk as soon as the save dialog closes.
  CardJpeg jpeg;
  // If the engine cannot make the card, nothing is asked or shown here.
  if (!m_engine->MakeCard(plan, 100, jpeg)) return;
  SaveCard(jpeg, plan);
}

void CMarrowbyDlg::SaveCard(const CardJpeg& jpeg, const CardPlan& plan) {
  // The proposed file name comes from the first player's name and the kill text.
  const QString proposed =
      QString::fromStdString(CardFileName(plan.playerNames[0], plan.killText));
  // The start folder is checked again on each save, so a deleted last folder falls back to
  // pictures or home.
  const QString path = m_services.chooseSavePath(this, StartFolder(m_saveFolder), proposed);
  // An empty path ends the save with no message and keeps the remembered folder.
  if (path.isEmpty()) return;
  // The folder is remembered even if the write then fails, so the next save starts there.
  m_saveFolder = QFileInfo(path).absolutePath();
  // errno is cleared first and read right after the write, so the reason shown belongs to this
  // write and not to an earlier call.
  errno = 0;
  // The path reaches the writer in the file system's encoding.
  const platform::Result<> written = WriteCardFile(jpeg, QFile::encodeName(path).toStdString());
  const int error = errno;  // the writer leaves why in errno as well
  if (written) {
    ShowMessage(SavedMessage());
  } else {
    // A person must not believe a card was saved when it was not.
    ShowMessage(QStringLiteral("图片没有保存：\n%1\n%2")
                    .arg(QDir::toNativeSeparators(path), dialog::SaveFailureReason(error)),
                true);
  }
}

void CMarrowbyDlg::ShowMessage(const QString& text, bool warning) {
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::NoIcon, AppName(), text,
                  QMessageBox::Ok, this);
  // The OK button reads 确定 even when Qt's translations are not installed.
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  dialog::FitMessageBox(box);
  box.exec();
}

void CMarrowbyDlg::OnBannerClicked() {
  m_services.openUrl(QUrl(QStringLiteral(MARROWBY_HOME_PAGE_URL)));
}

void CMarrowbyDlg::OnAbout() {
  CAboutDlg about(m_hIcon, this);
  about.exec();
}

void CMarrowbyDlg::OnEdited() {
  // The edit is recorded even while the preview is hidden, so SetPreviewShown can catch up; each
  // call restarts the 150 ms wait.
  m_bEdited = true;
  if (m_bPreview) m_previewTimer.start();
}

void CMarrowbyDlg::RedrawPreview() {
  // The fields are read when the timer fires, so the redraw uses the latest text, not the text
  // that started the timer.
  const dialog::DialogRequest read = ReadRequest();
  if (!read.refusal.isEmpty()) {
    m_preview->ShowMessage(read.refusal);
    // A refused request also resets the note, dropping any fit warning left from an earlier card.
    m_previewNote->setText(kPreviewNote);
    return;
  }
  const CardPlan plan = PlanCard(read.request, m_services.now());
  const std::unique_ptr<IImage> picture =
      m_engine->MakePreview(plan, kPreviewWidth, kPreviewHeight);
  if (picture) {
    m_preview->ShowCard(*picture);
  } else {
    // With no picture from the engine, the preview shows an empty message instead of keeping the
    // old card.
    m_preview->ShowMessage(QString());
  }
  // Under the preview: the texts the card draws condensed or cut.
  const QString fitNote = dialog::TextFitNote(m_engine->FitTexts(plan));
  m_previewNote->setText(fitNote.isEmpty() ? kPreviewNote : fitNote);
}

void CMarrowbyDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("dialogMenu"));
  QAction* preview = menu.addAction(QStringLiteral("显示预览(&P)"));
  preview->setCheckable(true);
  preview->setChecked(m_bPreview);
  QAction* about = nullptr;
  // The about item appears only when the module holds the menu string.
  if (!m_aboutText.isEmpty()) {
    menu.addSeparator();
    about = menu.addAction(m_aboutText);
  }
  QAction* chosen = menu.exec(event->globalPos());
  // Dismissing the menu returns no action, and nothing changes.
  if (chosen == nullptr) return;
  if (chosen == preview) SetPreviewShown(!m_bPreview);
  // about is null when the item is absent, and chosen is not null here, so the two cannot match
  // then.
  if (chosen == about) OnAbout();
}

// A click is a press and its release on the banner. The second press of a
// double click comes as MouseButtonDblClick, and its release is no click
// (a notifying static sends a double-click notice there, not a click), so
// a double click opens one window, not two.
bool CMarrowbyDlg::eventFilter(QObject* watched, QEvent* event) {
  // Only the banner's events are handled here; all others go to QDialog.
  if (watched != m_banner) return QDialog::eventFilter(watched, event);
  const auto* mouse = dynamic_cast<QMouseEvent*>(event);
  // Non-mouse events and other buttons pass through untouched.
  if (mouse == nullptr || mouse->button() != Qt::LeftButton) {
    return QDialog::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // A press only arms the click; the page opens on the release.
      m_bannerPressed = true;
      return true;
    case QEvent::MouseButtonDblClick:
      // Disarming here keeps the double click's release from opening a second window.
      m_bannerPressed = false;
      return true;
    case QEvent::MouseButtonRelease:
      // The release counts only if a press armed it and the pointer is still over the banner, so
      // dragging off cancels; exchange disarms it either way.
      if (std::exchange(m_bannerPressed, false) &&
          m_banner->rect().contains(mouse->position().toPoint())) {
        OnBannerClicked();
      }
      return true;
    default:
      return QDialog::eventFilter(watched, event);
  }
}

}  // namespace marrowby
