/*
 * Backs the desktop dialog's preview, generate and save steps with one card engine kept in a
 * private State. Each input is first read into a request by ReadDialogFields, and a refusal stops
 * there and comes back as text. Generate keeps the JPEG it made in State, and Save writes that
 * JPEG, so Save has something to write only after a successful Generate.
 */
#include "programs/marrowby/common/dialog_card.h"

#include <cerrno>
#include <cstring>

#include "card/card_engine.h"
#include "card/card_file.h"
#include "card/card_file_name.h"
#include "card/card_mode.h"
#include "platform/base/utf.h"
#include "programs/marrowby/common/dialog_fields.h"
#include "programs/marrowby/common/save_failure_reason.h"

namespace marrowby::dialog {
namespace {

DialogFields Read(const DialogInput& input) {
  return ReadDialogFields(CardModeCaption(CardMode(input.mode)),
                          {input.names[0], input.names[1], input.names[2], input.names[3]},
                          input.kills);
}

}  // namespace

struct DialogCard::State {
  CardEngine engine;
  CardJpeg jpeg;  // the last card made, until the next press
  bool made = false;
};

DialogCard::DialogCard() : state_(std::make_unique<State>()) {}
DialogCard::~DialogCard() = default;

PreviewPicture DialogCard::MakePreview(const DialogInput& input, std::int64_t now, int boxWidth,
                                       int boxHeight) {
  PreviewPicture preview;
  const DialogFields read = Read(input);
  if (!read.refusal.empty()) {
    preview.message = read.refusal;
    return preview;
  }
  const std::unique_ptr<IImage> picture =
      state_->engine.MakePreview(PlanCard(read.request, now), boxWidth, boxHeight);
  // When the engine makes no picture, the preview comes back with zero size, no pixels and no
  // message.
  if (!picture) return preview;
  preview.width = picture->GetWidth();
  preview.height = picture->GetHeight();
  preview.pixels.resize(std::size_t(preview.width) * std::size_t(preview.height));
  // Four bytes are copied per pixel, so a 320 by 180 preview copies 57,600 pixels, or 230,400
  // bytes.
  std::memcpy(preview.pixels.data(), picture->GetBits(), preview.pixels.size() * 4);
  return preview;
}

GeneratedCard DialogCard::Generate(const DialogInput& input, std::int64_t now) {
  GeneratedCard generated;
  // Cleared before anything else, so a refused or failed press leaves Save with nothing to write
  // rather than an older card.
  state_->made = false;
  const DialogFields read = Read(input);
  if (!read.refusal.empty()) {
    generated.refusal = read.refusal;
    return generated;
  }
  const CardPlan plan = PlanCard(read.request, now);
  generated.templateId = plan.templateId;
  state_->jpeg = CardJpeg();
  if (!state_->engine.MakeCard(plan, 100, state_->jpeg)) return generated;
  state_->made = generated.made = true;
  generated.proposedName = platform::Utf8ToUtf16(CardFileName(plan.playerNames[0], plan.killText));
  return generated;
}

std::u16string DialogCard::Save(const std::u16string& path) {
  if (!state_->made) return u"图片没有保存：\n" + path;
  // Zeroed first so a code left from an earlier call is not reported as this write's reason, and
  // copied straight after the write before another call can change it.
  errno = 0;
  const platform::Result<> written = WriteCardFile(state_->jpeg, platform::Utf16ToUtf8(path));
  const int error = errno;  // the writer leaves why in errno as well
  // An empty string means the file was written; any other text is the message to show.
  if (written) return {};
  return u"图片没有保存：\n" + path + u"\n" + SaveFailureReasonText(error);
}

}  // namespace marrowby::dialog
