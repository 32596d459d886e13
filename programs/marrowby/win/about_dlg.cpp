/*
 * Runs the About template as a plain modal dialog whose procedure ends it with the id of OK or
 * Cancel.
 */
#include "programs/marrowby/win/about_dlg.h"

#include "programs/marrowby/win/dialog_ids.h"

namespace marrowby {
namespace {

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // TRUE lets the dialog manager focus the first tab stop.
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void CAboutDlg::DoModal(HINSTANCE instance, HWND owner) {
  DialogBoxParamW(instance, MAKEINTRESOURCEW(dialog::kAboutTemplate), owner, AboutProc, 0);
}

}  // namespace marrowby
