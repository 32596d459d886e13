/*
 * Registers the common control classes before the dialog is built from its template, then runs it
 * modally until it closes.
 */
#include "programs/marrowby/win/marrowby_app.h"

#include <windows.h>
#include <commctrl.h>

#include "programs/marrowby/win/marrowby_dlg.h"

namespace marrowby {

bool CMarrowbyApp::InitInstance() {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);
  CMarrowbyDlg dialog(GetModuleHandleW(nullptr));
  dialog.DoModal();
  return false;
}

}  // namespace marrowby
