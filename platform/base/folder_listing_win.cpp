#include "platform/base/folder_listing.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/base/wide_path.h"
#include "platform/base/win32_error.h"

namespace marrowby::platform {
namespace {

struct FindCloser {
  void operator()(HANDLE find) const { ::FindClose(find); }
};

struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Opened for reading attributes only, links followed; FILE_FLAG_BACKUP_SEMANTICS
// lets a folder be opened too.
UniqueHandle OpenForStatus(const std::wstring& path) {
  HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ErrnoFromLastError();
    return UniqueHandle();
  }
  return UniqueHandle(handle);
}

EntryKind KindOf(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
  return EntryKind::File;
}

bool Status(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  const UniqueHandle handle = OpenForStatus(path);
  if (!handle) return false;
  if (!::GetFileInformationByHandle(handle.get(), &info)) {
    ErrnoFromLastError();
    return false;
  }
  return true;
}

bool HasUnpairedSurrogate(std::wstring_view wide) {
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const wchar_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

std::uint64_t Join(DWORD high, DWORD low) { return (std::uint64_t(high) << 32) | low; }

}  // namespace

bool ListFolder(std::string_view utf8Folder, FolderListing& listing) {
  listing = {};
  std::string pattern(utf8Folder);
  if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
  const std::string folder = pattern;
  pattern += '*';
  WIN32_FIND_DATAW found{};
  HANDLE raw = ::FindFirstFileExW(WidePath(pattern).c_str(), FindExInfoBasic, &found,
                                  FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (raw == INVALID_HANDLE_VALUE) {
    ErrnoFromLastError();
    return false;
  }
  const std::unique_ptr<void, FindCloser> find(raw);
  do {
    const std::wstring_view wide = found.cFileName;
    if (wide == L"." || wide == L"..") continue;
    FolderEntry entry;
    // An unpaired surrogate has no UTF-8 form; such a name ends with the
    // byte 0xFF, which is no UTF-8 either, so a caller that checks names
    // refuses it instead of taking the U+FFFD for the real name.
    entry.name = NarrowFromWide(wide);
    if (HasUnpairedSurrogate(wide)) entry.name += '\xFF';
    entry.link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.kind = KindOf(found.dwFileAttributes);
    entry.size = Join(found.nFileSizeHigh, found.nFileSizeLow);
    if (entry.link) {
      // A link's own entry tells nothing of its target: ask the target.
      if (!StatusOfPath(folder + entry.name, entry.kind, entry.size)) continue;
    }
    listing.entries.push_back(std::move(entry));
  } while (::FindNextFileW(find.get(), &found));
  if (::GetLastError() != ERROR_NO_MORE_FILES) {
    ErrnoFromLastError();
    return false;
  }
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool IdentifyFolder(std::string_view utf8Folder, FolderIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!Status(WidePath(utf8Folder), info)) return false;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  identity = {info.dwVolumeSerialNumber, Join(info.nFileIndexHigh, info.nFileIndexLow)};
  return true;
}

bool StatusOfPath(std::string_view utf8Path, EntryKind& kind, std::uint64_t& size) {
  // FileStandardInfo asks nothing of the volume (GetFileInformationByHandle
  // does, which Wine answers with a complaint on its Z: drive).
  const UniqueHandle handle = OpenForStatus(WidePath(utf8Path));
  if (!handle) return false;
  FILE_STANDARD_INFO info{};
  if (!::GetFileInformationByHandleEx(handle.get(), FileStandardInfo, &info, sizeof info)) {
    ErrnoFromLastError();
    return false;
  }
  kind = info.Directory ? EntryKind::Folder : EntryKind::File;
  size = std::uint64_t(info.EndOfFile.QuadPart);
  return true;
}

}  // namespace marrowby::platform
