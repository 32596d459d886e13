#pragma once
// The generator dialog (template 102) as a native Win32 dialog: mode
// buttons, four name fields, the kill count, "一键生成", "取消", the banner;
// right of it, a live preview of the card. Thin: the request and its
// refusal, the plan, the card, the preview picture and the file come from
// common/dialog_card.h over card/, shared with marrowby-card.
#include <windows.h>

#include <string>

#include "programs/marrowby/common/dialog_card.h"
#include "programs/marrowby/win/card_preview_pane.h"

namespace marrowby {

class CMarrowbyDlg {
 public:
  explicit CMarrowbyDlg(HINSTANCE instance);
  ~CMarrowbyDlg();
  CMarrowbyDlg(const CMarrowbyDlg&) = delete;
  CMarrowbyDlg& operator=(const CMarrowbyDlg&) = delete;

  // Runs the dialog modally until "取消", Esc or the close box.
  INT_PTR DoModal();

  // The message-box caption: the executable's file name without extension.
  static std::u16string AppName();

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  BOOL OnInitDialog();
  SIZE FormSize() const;  // the template's client area in pixels
  void AddPreview();
  void CenterOnMonitor();
  void SetIcons();
  void OnCommand(int id, int code);
  bool OnSysCommand(WPARAM command);
  void OnModeClicked();
  void ShowModeFields();
  void OnGenerate();
  void OnBannerClicked();
  void OnAbout();
  void OnEdited();
  void RedrawPreview();
  void SetPreviewShown(bool shown);
  void OnContextMenu(HWND target, LPARAM at);
  void ShowMessage(const std::u16string& text, UINT icon = 0);
  dialog::DialogInput ReadFields() const;
  std::u16string FieldText(int id) const;

  HINSTANCE m_instance;
  HWND m_hWnd = nullptr;
  int m_nMode = 0;
  int m_nTemplateId = 145;
  HICON m_hIcon = nullptr;       // icon 128 at the system's large size
  HICON m_hSmallIcon = nullptr;  // and at its small size
  std::u16string m_aboutText;   // string 101
  bool m_bPreview = true;
  bool m_bEdited = false;  // the preview shows a hint until the first edit
  std::u16string m_saveFolder;  // where the last card went, for this run only
  dialog::DialogCard m_card;  // templates and faces kept between previews
  dialog::CardPreviewPane m_preview;
};

}  // namespace marrowby
