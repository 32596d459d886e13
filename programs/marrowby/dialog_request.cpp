/*
 * Adapts the Qt dialog's fields to the shared reader. The mode caption goes in as UTF-8 and each
 * QString as a UTF-16 view over its own buffer; the request and refusal come back, with the
 * refusal as a QString. FieldLabel and TextFitNote turn field ids into the dialog's labels for the
 * line under the preview.
 */
#include "programs/marrowby/dialog_request.h"

#include "programs/marrowby/common/dialog_fields.h"

namespace marrowby::dialog {

DialogRequest ReadDialogRequest(const QString& modeCaption, const std::array<QString, 4>& names,
                                const QString& kills) {
  const QByteArray mode = modeCaption.toUtf8();
  // The views borrow the QStrings' storage, so they are used only inside the ReadDialogFields
  // call, while names and kills are alive.
  const auto view = [](const QString& text) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                               std::size_t(text.size()));
  };
  const DialogFields read =
      ReadDialogFields({mode.constData(), std::size_t(mode.size())},
                       {view(names[0]), view(names[1]), view(names[2]), view(names[3])},
                       view(kills));
  return {read.request, QString::fromStdU16String(read.refusal)};
}

QString FieldLabel(CardField field) {
  // Card order: the third name is the field labelled 游戏ID4, the fourth 游戏ID3.
  static const char* const kLabels[] = {"游戏ID", "游戏ID2", "游戏ID4", "游戏ID3"};
  if (field == CardField::Kills) return QStringLiteral("击杀数");
  const int n = int(field) - int(CardField::Name1);
  // Any field other than the four names and kills gets an empty label.
  return n >= 0 && n < 4 ? QString::fromUtf8(kLabels[n]) : QString();
}

QString TextFitNote(const std::vector<CardFieldFit>& fits) {
  // Two short lists, so that all five fields fit under the preview.
  QString condensed, clipped;
  for (const CardFieldFit& fit : fits) {
    QString& list = fit.fit == CardTextFit::Clipped ? clipped : condensed;
    list += (list.isEmpty() ? QString() : QStringLiteral("、")) + FieldLabel(fit.field);
  }
  QString note;
  if (!condensed.isEmpty()) note = QStringLiteral("太宽已压缩：") + condensed;
  if (!clipped.isEmpty()) {
    note += (note.isEmpty() ? QString() : QStringLiteral("；")) + QStringLiteral("太宽被截断：") + clipped;
  }
  return note.isEmpty() ? note : note + QStringLiteral("。");
}

}  // namespace marrowby::dialog
