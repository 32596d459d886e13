#include "programs/marrowby/win/marrowby_dlg.h"

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "cli/program.h"
#include "platform/base/module_path.h"
#include "platform/base/utf.h"
#include "programs/marrowby/win/about_dlg.h"
#include "programs/marrowby/win/card_save_prompt.h"
#include "programs/marrowby/win/dialog_ids.h"
#include "programs/marrowby/win/kill_count_filter.h"
#include "programs/marrowby/win/win_text.h"
#include "sysservices/launch.h"

namespace marrowby {
namespace {

using namespace dialog;

// The preview, right of the form: a 16:9 box level with the banner, sizes
// in pixels at 96 dpi.
constexpr int kPreviewWidth = 480;
constexpr int kPreviewHeight = 270;
constexpr int kPreviewMargin = 11;
constexpr int kNoteGap = 6;
constexpr int kNoteHeight = 16;
constexpr UINT_PTR kPreviewTimer = 1;
constexpr UINT kPreviewPauseMs = 150;

// Edits 1003, 1005, 1006, 1007: card order.
constexpr std::array<int, 4> kNameEdits = {kName1Edit, kName2Edit, kName3Edit, kName4Edit};

struct MenuOwner {
  HMENU menu;
  ~MenuOwner() {
    if (menu != nullptr) DestroyMenu(menu);
  }
};

int Scaled(int pixelsAt96, UINT dpi) { return MulDiv(pixelsAt96, int(dpi), 96); }

// The window size for a client area, with this window's frame at its dpi.
SIZE WindowSizeFor(HWND window, SIZE client) {
  RECT r{0, 0, client.cx, client.cy};
  AdjustWindowRectExForDpi(&r, DWORD(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongPtrW(window, GWL_EXSTYLE)), GetDpiForWindow(window));
  return {r.right - r.left, r.bottom - r.top};
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

CMarrowbyDlg::CMarrowbyDlg(HINSTANCE instance) : m_instance(instance) {}

CMarrowbyDlg::~CMarrowbyDlg() {
  if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
  if (m_hSmallIcon != nullptr) DestroyIcon(m_hSmallIcon);
}

INT_PTR CMarrowbyDlg::DoModal() {
  return DialogBoxParamW(m_instance, MAKEINTRESOURCEW(kGeneratorTemplate), nullptr, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

std::u16string CMarrowbyDlg::AppName() {
  const platform::Result<std::string> path = platform::ExecutablePath();
  const std::string name = cli::ProgramName(path ? path.value().c_str() : nullptr, "marrowby");
  return platform::Utf8ToUtf16(name);
}

INT_PTR CALLBACK CMarrowbyDlg::DialogProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CMarrowbyDlg*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->m_hWnd = window;
  }
  auto* self = reinterpret_cast<CMarrowbyDlg*>(GetWindowLongPtrW(window, DWLP_USER));
  return self == nullptr ? FALSE : self->OnMessage(message, wParam, lParam);
}

INT_PTR CMarrowbyDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_SYSCOMMAND:
      return OnSysCommand(wParam);
    case WM_TIMER:
      if (wParam != kPreviewTimer) return FALSE;
      KillTimer(m_hWnd, kPreviewTimer);
      RedrawPreview();
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID != UINT(kPreview)) return FALSE;
      m_preview.Draw(*item);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != kPreviewNote) return FALSE;
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_GRAYTEXT));
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CONTEXTMENU:
      OnContextMenu(reinterpret_cast<HWND>(wParam), lParam);
      return TRUE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_DPICHANGED:
      // The dialog manager scales the controls and their font; the icons
      // and the preview's picture are made again for the new pixel size.
      SetIcons();
      if (m_bEdited && m_bPreview) SetTimer(m_hWnd, kPreviewTimer, kPreviewPauseMs, nullptr);
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL CMarrowbyDlg::OnInitDialog() {
  CheckRadioButton(m_hWnd, kSoloButton, kSquadButton, kSoloButton);
  // String 101 after a separator in the system menu; none when it is empty.
  const wchar_t* about = nullptr;
  const int aboutLength =
      LoadStringW(m_instance, kAboutMenuString, reinterpret_cast<LPWSTR>(&about), 0);
  if (aboutLength > 0) m_aboutText.assign(Units(about, std::size_t(aboutLength)));
  if (HMENU system = GetSystemMenu(m_hWnd, FALSE); system != nullptr && !m_aboutText.empty()) {
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, kAboutCommand, Wide(m_aboutText));
  }
  SetIcons();
  FilterKillCountTyping(GetDlgItem(m_hWnd, kKillsEdit));
  AddPreview();
  // DS_CENTER centred the form alone; the preview widened it since.
  CenterOnMonitor();
  return TRUE;  // the focus goes to the first tab stop, "一键生成"
}

SIZE CMarrowbyDlg::FormSize() const {
  // In the dialog's base units now: after a dpi change they are the new ones.
  RECT form{0, 0, 373, 213};  // template 102's size
  MapDialogRect(m_hWnd, &form);
  return {form.right, form.bottom};
}

void CMarrowbyDlg::AddPreview() {
  const UINT dpi = GetDpiForWindow(m_hWnd);
  const int left = FormSize().cx;
  const int top = Scaled(kPreviewMargin, dpi);
  const RECT box{left, top, left + Scaled(kPreviewWidth, dpi), top + Scaled(kPreviewHeight, dpi)};
  m_preview.Create(m_hWnd, kPreview, box);
  m_preview.ShowMessage(u"填好游戏ID和击杀数，这里就是图片的样子。");
  const int noteTop = box.bottom + Scaled(kNoteGap, dpi);
  HWND note = CreateWindowExW(
      0, L"STATIC", L"预览：分数在按下“一键生成”时重新生成。", WS_CHILD | WS_VISIBLE | SS_NOPREFIX,
      box.left, noteTop, box.right - box.left, Scaled(kNoteHeight, dpi), m_hWnd,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPreviewNote)), m_instance, nullptr);
  if (note != nullptr) SendMessageW(note, WM_SETFONT, SendMessageW(m_hWnd, WM_GETFONT, 0, 0), FALSE);
  SetPreviewShown(true);
}

void CMarrowbyDlg::CenterOnMonitor() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  RECT window{};
  GetWindowRect(m_hWnd, &window);
  const RECT& area = monitor.rcWork;
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  const int x = area.left + std::max(0L, (area.right - area.left - width) / 2);
  const int y = area.top + std::max(0L, (area.bottom - area.top - height) / 2);
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMarrowbyDlg::SetIcons() {
  const UINT dpi = GetDpiForWindow(m_hWnd);
  const auto load = [&](int xMetric, int yMetric) {
    return static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                         GetSystemMetricsForDpi(xMetric, dpi),
                                         GetSystemMetricsForDpi(yMetric, dpi), LR_DEFAULTCOLOR));
  };
  HICON big = load(SM_CXICON, SM_CYICON);
  HICON small = load(SM_CXSMICON, SM_CYSMICON);
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
  if (m_hSmallIcon != nullptr) DestroyIcon(m_hSmallIcon);
  m_hIcon = big;
  m_hSmallIcon = small;
}

void CMarrowbyDlg::OnCommand(int id, int code) {
  switch (id) {
    case IDOK:  // "一键生成", and Enter in any field
      if (code == BN_CLICKED) OnGenerate();
      return;
    case IDCANCEL:  // "取消", Esc and the close box
      KillTimer(m_hWnd, kPreviewTimer);
      EndDialog(m_hWnd, IDCANCEL);
      return;
    case kBanner:
      // A double click's second press is STN_DBLCLK, not a second click:
      // one window per click.
      if (code == STN_CLICKED) OnBannerClicked();
      return;
    case kSoloButton:
    case kSoloButton + 1:
    case kSquadButton:
      if (code == BN_CLICKED) OnModeClicked();
      return;
    default:
      break;
  }
  if (code == EN_CHANGE && (id == kKillsEdit || (id >= kName1Edit && id <= kName4Edit))) OnEdited();
}

bool CMarrowbyDlg::OnSysCommand(WPARAM command) {
  if ((command & 0xFFF0) != kAboutCommand) return false;
  OnAbout();
  return true;
}

void CMarrowbyDlg::OnModeClicked() {
  for (int mode = 0; mode <= 2; ++mode) {
    if (IsDlgButtonChecked(m_hWnd, kSoloButton + mode) == BST_CHECKED) m_nMode = mode;
  }
  ShowModeFields();
  OnEdited();
}

void CMarrowbyDlg::ShowModeFields() {
  // Hiding a field keeps its text.
  const bool duoOrSquad = m_nMode == 1 || m_nMode == 2;
  const bool squad = m_nMode == 2;
  const bool shown[3] = {duoOrSquad, squad, squad};
  const int labels[3] = {kName2Label, kName3Label, kName4Label};
  for (int i = 0; i < 3; ++i) {
    ShowWindow(GetDlgItem(m_hWnd, labels[i]), shown[i] ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(m_hWnd, kNameEdits[std::size_t(i) + 1]), shown[i] ? SW_SHOW : SW_HIDE);
  }
}

std::u16string CMarrowbyDlg::FieldText(int id) const {
  HWND field = GetDlgItem(m_hWnd, id);
  std::u16string text(std::size_t(GetWindowTextLengthW(field)) + 1, u'\0');
  const int got = GetWindowTextW(field, reinterpret_cast<LPWSTR>(text.data()), int(text.size()));
  text.resize(std::size_t(got > 0 ? got : 0));
  return text;
}

dialog::DialogInput CMarrowbyDlg::ReadFields() const {
  DialogInput input;
  input.mode = m_nMode;
  for (std::size_t i = 0; i < input.names.size(); ++i) input.names[i] = FieldText(kNameEdits[i]);
  input.kills = FieldText(kKillsEdit);
  return input;
}

void CMarrowbyDlg::OnGenerate() {
  // Composed and encoded before the file is chosen, so that the card is on
  // disk as soon as the save dialog closes.
  const GeneratedCard card = m_card.Generate(ReadFields(), Now());
  if (!card.refusal.empty()) {
    ShowMessage(card.refusal);
    return;
  }
  if (card.templateId != 0) m_nTemplateId = card.templateId;
  if (!card.made) return;
  const std::u16string path = ChooseCardPath(m_hWnd, m_saveFolder, card.proposedName);
  if (path.empty()) return;
  m_saveFolder = FolderOf(path);
  // The path goes on in UTF-16 and is written through the wide calls: any
  // name the file system takes is saved, not only the ANSI code page's.
  const std::u16string failure = m_card.Save(path);
  if (failure.empty()) {
    ShowMessage(u"保存图片成功！");
  } else {
    // A person must not believe a card was saved when it was not.
    ShowMessage(failure, MB_ICONWARNING);
  }
}

void CMarrowbyDlg::ShowMessage(const std::u16string& text, UINT icon) {
  const std::u16string caption = AppName();
  MessageBoxW(m_hWnd, Wide(text), Wide(caption), MB_OK | icon);
}

void CMarrowbyDlg::OnBannerClicked() {
  // The system's browser for the address; a failure shows nothing.
  LaunchProgram(u"" MARROWBY_HOME_PAGE_URL, nullptr, true, nullptr);
}

void CMarrowbyDlg::OnAbout() { CAboutDlg::DoModal(m_instance, m_hWnd); }

void CMarrowbyDlg::OnEdited() {
  m_bEdited = true;
  if (m_bPreview) SetTimer(m_hWnd, kPreviewTimer, kPreviewPauseMs, nullptr);  // restarts it
}

void CMarrowbyDlg::RedrawPreview() {
  const SIZE box = m_preview.BoxSize();
  m_preview.Show(m_card.MakePreview(ReadFields(), Now(), box.cx, box.cy));
}

void CMarrowbyDlg::SetPreviewShown(bool shown) {
  m_bPreview = shown;
  ShowWindow(m_preview.Window(), shown ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(m_hWnd, kPreviewNote), shown ? SW_SHOW : SW_HIDE);
  SIZE client = FormSize();
  if (shown) {
    RECT box{};
    GetWindowRect(m_preview.Window(), &box);
    MapWindowPoints(HWND_DESKTOP, m_hWnd, reinterpret_cast<POINT*>(&box), 2);
    client.cx = box.right + Scaled(kPreviewMargin, GetDpiForWindow(m_hWnd));
  }
  const SIZE window = WindowSizeFor(m_hWnd, client);
  SetWindowPos(m_hWnd, nullptr, 0, 0, window.cx, window.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!shown) {
    KillTimer(m_hWnd, kPreviewTimer);
  } else if (m_bEdited) {
    // Edits made while it was away are shown when it comes back.
    SetTimer(m_hWnd, kPreviewTimer, kPreviewPauseMs, nullptr);
  }
}

void CMarrowbyDlg::OnContextMenu(HWND target, LPARAM at) {
  (void)target;  // the edits keep their own menus; this is the dialog's ground
  POINT where{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (at == -1) {  // from the keyboard (Shift+F10, the menu key)
    where = {0, 0};
    ClientToScreen(m_hWnd, &where);
  }
  const MenuOwner menu{CreatePopupMenu()};
  if (menu.menu == nullptr) return;
  AppendMenuW(menu.menu, MF_STRING | (m_bPreview ? MF_CHECKED : MF_UNCHECKED), kPreviewCommand,
              L"显示预览(&P)");
  if (!m_aboutText.empty()) {
    AppendMenuW(menu.menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.menu, MF_STRING, kAboutCommand, Wide(m_aboutText));
  }
  const UINT chosen = UINT(TrackPopupMenu(menu.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, where.x,
                                          where.y, 0, m_hWnd, nullptr));
  if (chosen == kPreviewCommand) SetPreviewShown(!m_bPreview);
  if (chosen == kAboutCommand) OnAbout();
}

}  // namespace marrowby
