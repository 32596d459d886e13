/*
 * Creates an owner-drawn static child and paints the PreviewPicture it was last given. Show stores
 * the picture and invalidates the control. The dialog's WM_DRAWITEM then calls Draw, which fills
 * the box with the shadow colour. It then either copies the 32-bit pixels centred or draws the
 * message wrapped and centred. BoxSize reports the client size a picture should be made for, which
 * is zero before Create succeeds.
 */
#include "programs/marrowby/win/card_preview_pane.h"

#include "programs/marrowby/win/win_text.h"

namespace marrowby::dialog {

bool CardPreviewPane::Create(HWND dialog, int id, const RECT& at) {
  m_window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, at.left,
                             at.top, at.right - at.left, at.bottom - at.top, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)),
                             nullptr);
  if (m_window == nullptr) return false;
  // The dialog's font, so the message matches the form's text.
  SendMessageW(m_window, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
  return true;
}

SIZE CardPreviewPane::BoxSize() const {
  RECT client{};
  if (m_window != nullptr) GetClientRect(m_window, &client);
  return {client.right, client.bottom};
}

void CardPreviewPane::Show(PreviewPicture picture) {
  m_picture = std::move(picture);
  // FALSE skips erasing, since Draw fills the whole box itself.
  InvalidateRect(m_window, nullptr, FALSE);
}

void CardPreviewPane::ShowMessage(std::u16string message) {
  PreviewPicture picture;
  picture.message = std::move(message);
  Show(std::move(picture));
}

void CardPreviewPane::Draw(const DRAWITEMSTRUCT& item) const {
  const RECT box = item.rcItem;
  FillRect(item.hDC, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  const PreviewPicture& p = m_picture;
  if (!p.pixels.empty()) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = p.width;
    info.bmiHeader.biHeight = -p.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Example: a box 480 wide and a picture 400 wide give x = left + 40; a picture wider than the
    // box gives a negative offset.
    const int x = box.left + (box.right - box.left - p.width) / 2;
    const int y = box.top + (box.bottom - box.top - p.height) / 2;
    SetDIBitsToDevice(item.hDC, x, y, DWORD(p.width), DWORD(p.height), 0, 0, 0, UINT(p.height),
                      p.pixels.data(), &info, DIB_RGB_COLORS);
    return;
  }
  RECT text = box;
  InflateRect(&text, -12, -12);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
  // Centred across; a long message wraps. Measured first to centre it down.
  RECT measured = text;
  DrawTextW(item.hDC, Wide(p.message), int(p.message.size()), &measured,
            DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  const int height = measured.bottom - measured.top;
  // Example: a text area 246 high and a measured message 32 high move the top down by 107.
  text.top += (text.bottom - text.top - height) / 2;
  DrawTextW(item.hDC, Wide(p.message), int(p.message.size()), &text,
            DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
}

}  // namespace marrowby::dialog
