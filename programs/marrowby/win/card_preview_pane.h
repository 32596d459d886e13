#pragma once
// Where the preview is drawn: an owner-drawn static beside the form that
// shows the scaled card 1:1 in device pixels, or, while the request is
// invalid, the message "一键生成" would show.
#include <windows.h>

#include <string>

#include "programs/marrowby/common/dialog_card.h"

namespace marrowby::dialog {

class CardPreviewPane {
 public:
  // The control, owned by the dialog like its other children.
  bool Create(HWND dialog, int id, const RECT& at);
  HWND Window() const { return m_window; }
  // The box the card is drawn into, in device pixels.
  SIZE BoxSize() const;

  // The picture, or its message when it has no pixels.
  void Show(PreviewPicture picture);
  void ShowMessage(std::u16string message);
  bool ShowsCard() const { return !m_picture.pixels.empty(); }

  // WM_DRAWITEM for the control.
  void Draw(const DRAWITEMSTRUCT& item) const;

 private:
  HWND m_window = nullptr;
  PreviewPicture m_picture;
};

}  // namespace marrowby::dialog
