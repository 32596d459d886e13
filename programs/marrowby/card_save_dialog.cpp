/*
 * Runs a non-native save-file dialog for one JPEG card and returns the chosen path. Run builds the
 * dialog, blocks in exec and hands back the first selected file. accept judges each confirm press,
 * and returning without calling the base accept keeps the dialog open.
 */
#include "programs/marrowby/card_save_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "programs/marrowby/message_box.h"

namespace marrowby::dialog {

CardSaveDialog::CardSaveDialog(QWidget* owner, const QString& folder, const QString& proposedName)
    : QFileDialog(owner, QStringLiteral("另存为"), folder) {
  // Overwrite confirmation is turned off because accept below decides what an existing name means.
  setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setNameFilter(QStringLiteral("图片 (*.jpg)"));
  setDefaultSuffix(QStringLiteral("jpg"));
  selectFile(proposedName);
  setWindowModality(Qt::WindowModal);
}

QString CardSaveDialog::Run(QWidget* owner, const QString& folder, const QString& proposedName) {
  CardSaveDialog dialog(owner, folder, proposedName);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

void CardSaveDialog::accept() {
  const QStringList files = selectedFiles();
  // With nothing selected the press is ignored and the dialog stays open.
  if (files.isEmpty()) return;
  const QFileInfo chosen(files.front());
  if (chosen.isDir() || chosen.exists()) {
    // A folder is entered; an existing file is replaced without a question.
    QFileDialog::accept();
    return;
  }
  // A missing folder gets a warning that names it, then the dialog stays open for another path.
  if (!chosen.absoluteDir().exists()) {
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    QStringLiteral("%1\n路径不存在。\n请检查路径是否正确。")
                        .arg(QDir::toNativeSeparators(chosen.absolutePath())),
                    QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    FitMessageBox(box);
    box.exec();
    return;
  }
  QMessageBox ask(QMessageBox::Question, windowTitle(),
                  QStringLiteral("%1 不存在。\n要创建该文件吗？").arg(chosen.fileName()),
                  QMessageBox::Yes | QMessageBox::No, this);
  ask.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
  ask.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
  ask.setDefaultButton(QMessageBox::Yes);
  FitMessageBox(ask);
  // Only Yes closes the dialog; No, or dismissing the question, leaves the file dialog open.
  if (ask.exec() == QMessageBox::Yes) QFileDialog::accept();
}

}  // namespace marrowby::dialog
