#include "sysservices/special_folder.h"

// After our header: the shell's header defines CSIDL_* as macros.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>

namespace marrowby {

bool SpecialFoldersCanMove() { return false; }

void SetSpecialFolderRoot(std::string_view) {}

std::string SpecialFolderRoot() { return {}; }

bool GetSpecialFolder(char16_t* buffer, int folderId) {
  if (buffer == nullptr) return false;
  std::fill(buffer, buffer + MAX_PATH, u'\0');
  // The folder as it is now, not created when missing.
  return SHGetFolderPathW(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT,
                          reinterpret_cast<wchar_t*>(buffer)) == S_OK;
}

}  // namespace marrowby
