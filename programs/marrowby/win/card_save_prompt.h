#pragma once
// The save dialog of a card: the system's common Save dialog, one filter
// "图片 (*.jpg)", extension .jpg added when none is typed, the folder must
// exist, an existing file is replaced without a question and a new one is
// made only after the user agrees (OFN_CREATEPROMPT | OFN_PATHMUSTEXIST).
#include <windows.h>

#include <string>

namespace marrowby::dialog {

// The chosen file's full path, or empty when cancelled. Modal to owner;
// starts in folder (empty: where the system chooses) with proposedName.
std::u16string ChooseCardPath(HWND owner, const std::u16string& folder,
                              const std::u16string& proposedName);

// The folder part of a full path ("C:\\cards" of "C:\\cards\\a.jpg").
std::u16string FolderOf(const std::u16string& path);

}  // namespace marrowby::dialog
