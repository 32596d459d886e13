#pragma once
// The Qt form of the dialog's fields -> the card's request and refusal
// (common/dialog_fields.h, shared with the Windows dialog).
#include <QString>
#include <array>
#include <vector>

#include "card/card_request.h"
#include "card/card_text_fits.h"

namespace marrowby::dialog {

struct DialogRequest {
  CardRequest request;
  // Empty when the card may be made; else the message box's text. A
  // control character is named by the field's label ("游戏ID2" + the
  // card's rule); the card's rules give their own sentence.
  QString refusal;
};

// modeCaption is the checked radio button's caption (CardModeCaption);
// names in card order: 游戏ID, 游戏ID2, the field labelled 游戏ID4, 游戏ID3.
DialogRequest ReadDialogRequest(const QString& modeCaption, const std::array<QString, 4>& names,
                                const QString& kills);

// A field's label as the dialog shows it ("游戏ID4" for Name3, "击杀数").
QString FieldLabel(CardField field);

// The line under the preview for texts that came out condensed or clipped
// ("太宽已压缩：游戏ID2；太宽被截断：击杀数。"); empty when all fit.
QString TextFitNote(const std::vector<CardFieldFit>& fits);

}  // namespace marrowby::dialog
