#pragma once
// The kill-count field: typed characters must be decimal digits of any
// script (fullwidth digits from an input method pass); other typed
// characters are refused with a beep. Pasted text goes in as it is and the
// card request's checks judge it. ES_NUMBER would take ASCII digits only.
#include <windows.h>

namespace marrowby::dialog {

// True when the typed unit may go in: a decimal digit, or a control
// character (backspace, the editing shortcuts' Ctrl+letters).
bool KillCountAccepts(wchar_t typed);

// Filters what is typed into edit (a window subclass).
bool FilterKillCountTyping(HWND edit);

}  // namespace marrowby::dialog
