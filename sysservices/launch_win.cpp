/*
 * Starts a program through the Windows shell, and builds full paths with GetFullPathNameW so that
 * no search path is used.
 */
#include "sysservices/launch.h"

#include <windows.h>
#include <shellapi.h>

namespace marrowby {

bool LaunchProgram(const char16_t* file, const char16_t* parameters, bool show,
                   LaunchedProcess* outProcess) {
  if (file == nullptr || file[0] == u'\0') return false;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS makes the shell return hProcess. NOASYNC makes the call finish its work before
  // it returns. FLAG_NO_UI keeps the shell from showing error dialogs.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC |
               SEE_MASK_FLAG_NO_UI | SEE_MASK_NO_CONSOLE | SEE_MASK_FLAG_LOG_USAGE;
  info.lpVerb = L"open";
  info.lpFile = reinterpret_cast<const wchar_t*>(file);
  info.lpParameters = reinterpret_cast<const wchar_t*>(parameters);
  info.nShow = show ? SW_SHOWNORMAL : SW_HIDE;
  if (!ShellExecuteExW(&info)) return false;
  if (outProcess != nullptr) {
    *outProcess = info.hProcess;
  } else if (info.hProcess != nullptr) {
    CloseHandle(info.hProcess);
  }
  return true;
}

bool PathForLaunch(const char16_t* path, char16_t* out, std::size_t capacity) {
  // The capacity has to fit the DWORD cast without being truncated.
  if (path == nullptr || out == nullptr || capacity == 0 || capacity > 0x7FFFFFFF) return false;
  const DWORD n = GetFullPathNameW(reinterpret_cast<const wchar_t*>(path), DWORD(capacity),
                                   reinterpret_cast<wchar_t*>(out), nullptr);
  // n counts the terminator only when the path did not fit.
  return n != 0 && n < capacity;
}

}  // namespace marrowby
