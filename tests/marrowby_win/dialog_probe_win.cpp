// Looks at the running generator dialog from another process, as a person
// would see it, for dialog_under_wine.sh:
//   probe wait                  until the dialog is up (30 s at most)
//   probe layout                the controls of template 102: class, caption,
//                               place in dialog units, tab order, start state
//   probe shown MODE            which extra name fields show for MODE 0..2
//   probe centre ID             the control's centre on the screen: "X Y"
//   probe rect ID               the control's rectangle on the screen: "X Y W H"
//   probe text ID               the control's text (UTF-8)
//   probe visible ID            1 when the control shows, else 0
//   probe window                the dialog's window on the screen: "X Y W H"
//   probe find TEXT             wait until a window or control of the
//                               system's shows TEXT (10 s at most)
// Exit 0 when all is as it should be; each difference is one line on stdout.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t kCaption[] = L"Tavirosa吃鸡图生成器";

std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// WM_GETTEXT: an edit's text lives in the control, not in the window's
// caption that GetWindowTextW reads from another process.
std::wstring TextOf(HWND window) {
  wchar_t buffer[512] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                      2000, &ignored);
  return buffer;
}

std::wstring ClassOf(HWND window) {
  wchar_t buffer[64] = {};
  GetClassNameW(window, buffer, 64);
  return buffer;
}

HWND Dialog() { return FindWindowW(L"#32770", kCaption); }

// Dialog base units of the template's font, as the dialog manager works them
// out: the average width of the 52 Latin letters, rounded, and the height.
SIZE BaseUnits(HWND dialog) {
  HDC screen = GetDC(dialog);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  HFONT font = CreateFontW(-MulDiv(9, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体");
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SIZE letters{};
  GetTextExtentPoint32W(screen, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                        &letters);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(dialog, screen);
  return {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

struct Control {
  int id;
  const wchar_t* className;
  const wchar_t* caption;  // null: not compared (the edits start empty)
  int x, y, width, height;  // dialog units
  bool tabStop;
  bool visible;
};

// Template 102 in tab order, written out from the dialog's description.
const Control kControls[] = {
    {1, L"Button", L"一键生成", 105, 190, 50, 16, true, true},
    {2, L"Button", L"取消", 245, 190, 50, 16, true, true},
    {1013, L"Static", nullptr, 7, 7, 359, 80, false, true},
    {1000, L"Button", L"单排", 57, 101, 32, 10, true, true},
    {1001, L"Button", L"双排", 165, 101, 32, 10, true, true},
    {1002, L"Button", L"四排", 274, 102, 32, 10, true, true},
    {1008, L"Static", L"游戏ID:", 37, 125, 38, 10, false, true},
    {1009, L"Static", L"游戏击杀数：", 194, 124, 54, 10, false, true},
    {1003, L"Edit", L"", 75, 123, 80, 15, true, true},
    {1004, L"Edit", L"", 247, 123, 66, 16, true, true},
    {1010, L"Static", L"游戏ID2:", 37, 147, 38, 10, false, false},
    {1005, L"Edit", L"", 75, 144, 80, 15, true, false},
    {1011, L"Static", L"游戏ID4:", 196, 146, 38, 10, false, false},
    {1006, L"Edit", L"", 247, 143, 80, 15, true, false},
    {1012, L"Static", L"游戏ID3:", 38, 166, 38, 10, false, false},
    {1007, L"Edit", L"", 75, 165, 80, 15, true, false},
};

RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int Layout(HWND dialog) {
  int faults = 0;
  const auto fault = [&](int id, const std::string& what) {
    std::printf("control %d: %s\n", id, what.c_str());
    ++faults;
  };
  const SIZE base = BaseUnits(dialog);
  std::printf("base units %ld x %ld\n", base.cx, base.cy);
  // The template's children come first, in tab order.
  HWND child = GetWindow(dialog, GW_CHILD);
  for (const Control& c : kControls) {
    if (child == nullptr || GetDlgCtrlID(child) != c.id) {
      fault(c.id, "not next in tab order");
      child = GetDlgItem(dialog, c.id);
      if (child == nullptr) continue;
    }
    if (ClassOf(child) != c.className) fault(c.id, "class " + Utf8(ClassOf(child)));
    if (c.caption != nullptr && TextOf(child) != c.caption) fault(c.id, "caption " + Utf8(TextOf(child)));
    // Radio buttons: the system keeps the tab stop on the checked one only,
    // whatever the template gave each.
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    const bool radio = c.id >= 1000 && c.id <= 1002;
    const bool tabStop = radio ? SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED : c.tabStop;
    if (((style & WS_TABSTOP) != 0) != tabStop) fault(c.id, "tab stop");
    if (IsWindowVisible(child) != (c.visible ? TRUE : FALSE)) fault(c.id, "visibility at start");
    const RECT got = ClientRectOf(dialog, child);
    // The banner is a bitmap static: it takes its bitmap's size, 538 x 120.
    const int wantWidth = c.id == 1013 ? 538 : MulDiv(c.width, base.cx, 4);
    const int wantHeight = c.id == 1013 ? 120 : MulDiv(c.height, base.cy, 8);
    const RECT want{MulDiv(c.x, base.cx, 4), MulDiv(c.y, base.cy, 8),
                    MulDiv(c.x, base.cx, 4) + wantWidth, MulDiv(c.y, base.cy, 8) + wantHeight};
    if (!EqualRect(&got, &want)) {
      char line[160];
      std::snprintf(line, sizeof line, "at (%ld,%ld)-(%ld,%ld), wanted (%ld,%ld)-(%ld,%ld)",
                    got.left, got.top, got.right, got.bottom, want.left, want.top, want.right,
                    want.bottom);
      fault(c.id, line);
    }
    child = GetWindow(child, GW_HWNDNEXT);
  }
  if (SendMessageW(GetDlgItem(dialog, 1000), BM_GETCHECK, 0, 0) != BST_CHECKED) {
    fault(1000, "not checked at start");
  }
  // The form is template 102's size; the preview sits to its right.
  RECT client{};
  GetClientRect(dialog, &client);
  const RECT preview = ClientRectOf(dialog, GetDlgItem(dialog, 1020));
  const int formWidth = MulDiv(373, base.cx, 4);
  if (client.bottom != MulDiv(213, base.cy, 8)) fault(0, "client height " + std::to_string(client.bottom));
  if (preview.left != formWidth) fault(1020, "preview left " + std::to_string(preview.left));
  if (preview.right - preview.left != 480 || preview.bottom - preview.top != 270) {
    fault(1020, "preview not 480 x 270 at 96 dpi");
  }
  return faults == 0 ? 0 : 1;
}

int Shown(HWND dialog, int mode) {
  // Labels 1010, 1011, 1012 with edits 1005, 1006, 1007.
  const bool want[3] = {mode >= 1, mode == 2, mode == 2};
  const int labels[3] = {1010, 1011, 1012};
  const int edits[3] = {1005, 1006, 1007};
  int faults = 0;
  for (int i = 0; i < 3; ++i) {
    for (int id : {labels[i], edits[i]}) {
      if ((IsWindowVisible(GetDlgItem(dialog, id)) != FALSE) != want[i]) {
        std::printf("mode %d: control %d %s\n", mode, id, want[i] ? "hidden" : "shown");
        ++faults;
      }
    }
  }
  return faults == 0 ? 0 : 1;
}

struct Search {
  std::wstring text;
  bool found = false;
};

BOOL CALLBACK FindInChildren(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (TextOf(window) == search->text) search->found = true;
  return !search->found;
}

BOOL CALLBACK FindInTop(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (TextOf(window) == search->text) search->found = true;
  if (!search->found) EnumChildWindows(window, FindInChildren, data);
  return !search->found;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) return 2;
  const std::wstring command = argv[1];
  if (command == L"wait") {
    for (int i = 0; i < 300; ++i) {
      if (HWND dialog = Dialog(); dialog != nullptr && IsWindowVisible(dialog)) return 0;
      Sleep(100);
    }
    std::printf("no window captioned Tavirosa吃鸡图生成器\n");
    return 1;
  }
  if (command == L"find" && argc == 3) {
    Search search{argv[2]};
    for (int i = 0; i < 100 && !search.found; ++i) {
      EnumWindows(FindInTop, reinterpret_cast<LPARAM>(&search));
      if (!search.found) Sleep(100);
    }
    if (!search.found) std::printf("nothing shows %s\n", Utf8(search.text).c_str());
    return search.found ? 0 : 1;
  }
  HWND dialog = Dialog();
  if (dialog == nullptr) {
    std::printf("no dialog\n");
    return 1;
  }
  if (command == L"layout") return Layout(dialog);
  if (command == L"window") {
    RECT r{};
    GetWindowRect(dialog, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
  }
  if (argc != 3) return 2;
  const int n = _wtoi(argv[2]);
  if (command == L"shown") return Shown(dialog, n);
  HWND control = GetDlgItem(dialog, n);
  if (control == nullptr) return 1;
  RECT r{};
  GetWindowRect(control, &r);
  if (command == L"centre") std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  if (command == L"rect") std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (command == L"text") std::printf("%s\n", Utf8(TextOf(control)).c_str());
  if (command == L"visible") std::printf("%d\n", IsWindowVisible(control) ? 1 : 0);
  return 0;
}
