#include "programs/marrowby/dialog_request.h"

#include "programs/marrowby/common/dialog_fields.h"

namespace marrowby::dialog {

DialogRequest ReadDialogRequest(const QString& modeCaption, const std::array<QString, 4>& names,
                                const QString& kills) {
  const QByteArray mode = modeCaption.toUtf8();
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

}  // namespace marrowby::dialog
