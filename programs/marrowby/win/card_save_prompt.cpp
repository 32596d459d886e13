#include "programs/marrowby/win/card_save_prompt.h"

#include <commdlg.h>

#include <vector>

#include "programs/marrowby/win/win_text.h"

namespace marrowby::dialog {
namespace {

// Room for a long path (\\?\ paths reach 32767 units), not MAX_PATH: a card
// saved deep in a folder tree must not fail for the buffer's sake.
constexpr DWORD kPathCapacity = 32768;

}  // namespace

std::u16string ChooseCardPath(HWND owner, const std::u16string& folder,
                              const std::u16string& proposedName) {
  std::vector<wchar_t> file(kPathCapacity, L'\0');
  // The proposal is cut only if it could not fit (it is at most 255 bytes).
  proposedName.copy(reinterpret_cast<char16_t*>(file.data()), kPathCapacity - 1);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = L"图片 (*.jpg)\0*.jpg\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = kPathCapacity;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : Wide(folder);
  dialog.lpstrDefExt = L"jpg";
  dialog.Flags = OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR |
                 OFN_ENABLESIZING;
  if (!GetSaveFileNameW(&dialog)) return {};
  return std::u16string(Units(file.data(), wcslen(file.data())));
}

std::u16string FolderOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

}  // namespace marrowby::dialog
