#include "programs/marrowby/win/kill_count_filter.h"

#include <commctrl.h>

namespace marrowby::dialog {
namespace {

constexpr UINT_PTR kFilterId = 1;

LRESULT CALLBACK KillCountProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) {
  switch (message) {
    case WM_CHAR:
      if (!KillCountAccepts(static_cast<wchar_t>(wParam))) {
        MessageBeep(MB_OK);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(edit, KillCountProc, kFilterId);
      break;
    default:
      break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

bool KillCountAccepts(wchar_t typed) {
  if (typed < 0x20 || typed == 0x7F) return true;
  // A surrogate half is never a digit: every decimal digit the card reads
  // lies in the Basic Multilingual Plane.
  WORD type = 0;
  return GetStringTypeW(CT_CTYPE1, &typed, 1, &type) && (type & C1_DIGIT) != 0;
}

bool FilterKillCountTyping(HWND edit) {
  return SetWindowSubclass(edit, KillCountProc, kFilterId, 0) != FALSE;
}

}  // namespace marrowby::dialog
