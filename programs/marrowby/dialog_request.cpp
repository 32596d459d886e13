#include "programs/marrowby/dialog_request.h"

#include <QByteArray>
#include <vector>

#include "card/card_request_builder.h"

namespace marrowby::dialog {

DialogRequest ReadDialogRequest(const QString& modeCaption, const std::array<QString, 4>& names,
                                const QString& kills) {
  const QByteArray mode = modeCaption.toUtf8();
  std::array<QByteArray, 4> names8;
  std::vector<std::string_view> nameViews;
  for (std::size_t i = 0; i < names.size(); ++i) {
    names8[i] = names[i].toUtf8();
    nameViews.emplace_back(names8[i].constData(), std::size_t(names8[i].size()));
  }
  const QByteArray kills8 = kills.toUtf8();
  const BuiltCardRequest built =
      BuildCardRequest({{mode.constData(), std::size_t(mode.size())},
                        std::move(nameViews),
                        {kills8.constData(), std::size_t(kills8.size())},
                        std::nullopt});
  DialogRequest result{built.request, {}};
  // The radio buttons hold the table's captions, so the mode always reads.
  const CardRequestCheck check = built.check.ok() ? ValidateCardRequest(built.request) : built.check;
  if (check.ok()) return result;
  const std::u16string_view words = CardRequestErrorMessage(check.error);
  if (words.empty()) {
    // No Chinese words (a mode outside the table): the other front ends' ones,
    // never an empty message that would let the card be made.
    result.refusal = QString::fromStdString(CardRequestRefusal(check, "mode"));
    return result;
  }
  result.refusal = QString::fromUtf16(words.data(), qsizetype(words.size()));
  if (check.error == CardRequestError::ControlCharacter) {
    // Card order: the third name is the field labelled 游戏ID4, the fourth 游戏ID3.
    static const char* const kLabels[] = {"游戏ID", "游戏ID2", "游戏ID4", "游戏ID3"};
    const int n = int(check.field) - int(CardField::Name1);
    const QString label = check.field == CardField::Kills ? QStringLiteral("击杀数")
                                                          : QString::fromUtf8(kLabels[n]);
    result.refusal = label + result.refusal;
  }
  return result;
}

}  // namespace marrowby::dialog
