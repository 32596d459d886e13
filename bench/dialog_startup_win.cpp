// Times marrowby.exe from CreateProcessW to its dialog on screen, painted:
// the process is started, and the clock stops when it first waits for input
// (WaitForInputIdle: the modal dialog's loop goes idle only once the
// dialog and its controls have been shown and painted) with the window
// captioned Tavirosa吃鸡图生成器 visible. Then WM_CLOSE ends it.
// The same for a bare Win32 window (this program started with --window):
// what starting any GUI process costs here, so the rest is marrowby's own.
//   dialog_startup_win MARROWBY.EXE [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t kCaption[] = L"Tavirosa吃鸡图生成器";
const wchar_t kBareCaption[] = L"bare window";

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Milliseconds to the painted window; negative when it did not come.
double TimeStart(std::wstring commandLine, const wchar_t* windowClass, const wchar_t* caption) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  LARGE_INTEGER start, shown;
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  HWND window = nullptr;
  // Ten seconds at most; idle before the window exists is waited past.
  for (int i = 0; i < 10000 && window == nullptr; ++i) {
    WaitForInputIdle(process.hProcess, 100);
    HWND found = FindWindowW(windowClass, caption);
    if (found != nullptr && IsWindowVisible(found)) {
      window = found;
    } else {
      Sleep(1);
    }
  }
  QueryPerformanceCounter(&shown);
  if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return window != nullptr ? Seconds(start, shown) * 1000 : -1;
}

LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

int BareWindow() {
  WNDCLASSW type{};
  type.lpfnWndProc = BareProc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"BareWindow";
  type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  RegisterClassW(&type);
  CreateWindowExW(0, L"BareWindow", kBareCaption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                  300, nullptr, nullptr, type.hInstance, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

void Report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  if (times.empty() || times.front() < 0) {
    std::printf("%-30s did not show\n", what);
    return;
  }
  std::printf("%-30s median %6.1f ms, min %6.1f, max %6.1f (%zu rounds)\n", what,
              times[times.size() / 2], times.front(), times.back(), times.size());
}

}  // namespace

int wmain() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc >= 2 && std::wstring(argv[1]) == L"--window") return BareWindow();
  if (argc < 2) {
    std::fprintf(stderr, "usage: dialog_startup_win MARROWBY.EXE [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc >= 3 ? std::max(1, _wtoi(argv[2])) : 10;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // One start of each first: the files come into the cache.
  TimeStart(L"\"" + std::wstring(argv[1]) + L"\"", L"#32770", kCaption);
  std::vector<double> bare, dialog;
  for (int i = 0; i < rounds; ++i) {
    bare.push_back(TimeStart(L"\"" + std::wstring(self) + L"\" --window", L"BareWindow", kBareCaption));
    dialog.push_back(TimeStart(L"\"" + std::wstring(argv[1]) + L"\"", L"#32770", kCaption));
  }
  Report("bare Win32 window", bare);
  Report("marrowby.exe dialog", dialog);
  return dialog.front() < 0 ? 1 : 0;
}
