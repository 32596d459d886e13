#pragma once
// The About box (template 100): the icon, the version line, a notice, "确定".
#include <windows.h>

namespace marrowby {

class CAboutDlg {
 public:
  // Modal to owner; returns when "确定", Esc or the close box ends it.
  static void DoModal(HINSTANCE instance, HWND owner);
};

}  // namespace marrowby
