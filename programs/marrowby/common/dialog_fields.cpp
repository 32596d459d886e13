#include "programs/marrowby/common/dialog_fields.h"

#include <vector>

#include "card/card_request_builder.h"
#include "platform/base/utf.h"

namespace marrowby::dialog {

DialogFields ReadDialogFields(std::string_view modeSpelling,
                              const std::array<std::u16string_view, 4>& names,
                              std::u16string_view kills) {
  std::array<std::string, 4> names8;
  std::vector<std::string_view> nameViews;
  for (std::size_t i = 0; i < names.size(); ++i) {
    names8[i] = platform::Utf16ToUtf8(names[i]);
    nameViews.emplace_back(names8[i]);
  }
  const std::string kills8 = platform::Utf16ToUtf8(kills);
  const BuiltCardRequest built =
      BuildCardRequest({modeSpelling, std::move(nameViews), kills8, std::nullopt});
  DialogFields result{built.request, {}};
  // The radio buttons hold the table's captions, so the mode always reads.
  const CardRequestCheck check = built.check.ok() ? ValidateCardRequest(built.request) : built.check;
  if (check.ok()) return result;
  const std::u16string_view words = CardRequestErrorMessage(check.error);
  if (words.empty()) {
    // No Chinese words (a mode outside the table): the other front ends' ones,
    // never an empty message that would let the card be made.
    result.refusal = platform::Utf8ToUtf16(CardRequestRefusal(check, "mode"));
    return result;
  }
  result.refusal = words;
  if (check.error == CardRequestError::ControlCharacter) {
    // Card order: the third name is the field labelled 游戏ID4, the fourth 游戏ID3.
    static const char16_t* const kLabels[] = {u"游戏ID", u"游戏ID2", u"游戏ID4", u"游戏ID3"};
    const int n = int(check.field) - int(CardField::Name1);
    result.refusal.insert(0, check.field == CardField::Kills ? u"击杀数" : kLabels[n]);
  }
  return result;
}

}  // namespace marrowby::dialog
