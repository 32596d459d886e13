/*
 * Implements the file primitives on Windows calls, passing UTF-16 paths as wchar_t through Wide.
 * DeleteShellItem hands one path to SHFileOperationW with every shell dialog turned off.
 * CreateDirectoryChain makes each missing prefix that ends at a separator. DeleteDirectoryTree
 * walks a folder with FindFirstFileW, clears read-only bits, recurses into real subfolders and
 * removes links themselves. IsSingleLevelName screens names, using IsReservedDeviceName for device
 * names, and each successful change is announced through platform::SHChangeNotify.
 */
#include "sysservices/file_operations.h"

#include "sysservices/shell_notify.h"

// After our headers: the shell's header defines SHCNE_* as macros.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <string_view>

namespace marrowby {
namespace {

// DeleteShellItem refuses a path of this many characters or more.
constexpr std::size_t kPathCapacity = 260;
constexpr std::size_t kChainCapacity = 1024;
constexpr UINT kPathFlags = SHCNF_PATHW | SHCNF_FLUSH;

// wchar_t is 16 bits on Windows, so the UTF-16 units pass through unchanged.
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

void Notify(LONG event, const std::u16string& path) {
  platform::SHChangeNotify(event, kPathFlags, path.c_str(), nullptr);
}

bool Exists(const char16_t* path) {
  return GetFileAttributesW(Wide(path)) != INVALID_FILE_ATTRIBUTES;
}

// Closes the search in its destructor, so every return out of the directory walk releases it;
// copying is barred so the handle is closed only once.
class FindHandle {
 public:
  explicit FindHandle(HANDLE h) : h_(h) {}
  ~FindHandle() {
    if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE Get() const { return h_; }

 private:
  HANDLE h_;
};

bool IsReservedDeviceName(std::u16string_view name) {
  // The device names stand for the device whatever extension follows.
  const std::u16string_view stem = name.substr(0, name.find(u'.'));
  // Only ASCII letters are folded; "con.txt" gives the stem "CON", which is reserved.
  auto upper = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
  std::u16string folded;
  for (char16_t c : stem) folded.push_back(upper(c));
  for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
    if (folded == device) return true;
  }
  // "lpt3.log" folds to LPT3 and is reserved, as is COM or LPT followed by 0-9 or a superscript
  // 1-3; a plain "COM" has three characters and is not.
  if (folded.size() == 4 && (folded.starts_with(u"COM") || folded.starts_with(u"LPT"))) {
    const char16_t digit = folded[3];
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
  }
  return false;
}

}  // namespace

bool IsSingleLevelName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // A trailing dot or space is refused, e.g. "notes.".
  if (name.back() == u'.' || name.back() == u' ') return false;
  for (char16_t c : name) {
    if (c < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) {
      return false;
    }
  }
  return !IsReservedDeviceName(name);
}

bool PathExists(const char16_t* path) { return path != nullptr && Exists(path); }

bool DeleteShellItem(const char16_t* path) {
  if (path == nullptr || path[0] == u'\0') return false;
  // The source list ends with two NULs; a path past the shell's buffers is
  // refused rather than cut.
  const std::u16string_view first(path);
  if (first.size() >= kPathCapacity) return false;
  std::u16string list(first);
  list.push_back(u'\0');  // c_str() adds the second
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = Wide(list.c_str());
  // No dialog of the shell's own: the callers are command-line programs and
  // services, where a message box would wait for nobody.
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  // Success needs both a zero result and no aborted operation.
  if (SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted) return false;
  Notify(SHCNE_DELETE, list.c_str());
  return true;
}

bool CreateDirectoryChain(const char16_t* path, char16_t separator) {
  if (path == nullptr) return false;
  const std::u16string_view full(path);
  if (full.size() < 3 || full.size() > kChainCapacity) return false;
  if (Exists(path)) return true;
  std::size_t afterLast = 0;
  // Starting at 1 skips a leading separator. With '\' and C:\a\b, C: already exists, C:\a is made
  // if missing, and then C:\a\b itself is made.
  for (std::size_t i = 1; i < full.size(); ++i) {
    if (full[i] != separator) continue;
    const std::u16string prefix(full.substr(0, i));
    if (!Exists(prefix.c_str()) && !CreateDirectoryW(Wide(prefix.c_str()), nullptr)) return false;
    afterLast = i + 1;
  }
  // A path that ends with the separator has already been fully made by the loop.
  if (afterLast != full.size() && !CreateDirectoryW(Wide(path), nullptr)) return false;
  Notify(SHCNE_MKDIR, std::u16string(full));
  return true;
}

bool DeleteDirectoryTree(const char16_t* path) {
  if (path == nullptr || path[0] == u'\0') return false;
  const std::u16string top(path);
  const bool endsWithSeparator = top.back() == u'\\';
  const std::u16string pattern = top + (endsWithSeparator ? u"*.*" : u"\\*.*");
  WIN32_FIND_DATAW entry{};
  {
    const FindHandle find(FindFirstFileW(Wide(pattern.c_str()), &entry));
    bool more = find.Get() != INVALID_HANDLE_VALUE;
    for (; more; more = FindNextFileW(find.Get(), &entry) != 0) {
      const std::u16string name(reinterpret_cast<const char16_t*>(entry.cFileName));
      if (name == u"." || name == u"..") continue;
      const std::u16string child = top + (endsWithSeparator ? u"" : u"\\") + name;
      const DWORD attributes = GetFileAttributesW(Wide(child.c_str()));
      // A read-only entry has the bit cleared before removal; the delete below decides the
      // outcome.
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(Wide(child.c_str()), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
      }
      // A junction or symbolic link to a folder is removed itself, never
      // entered: deleting a tree must not reach outside it.
      const bool isLink = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A real subfolder recurses, and that call notifies for itself and everything it held; a
        // failure at any depth ends the whole walk.
        if (isLink ? !RemoveDirectoryW(Wide(child.c_str())) : !DeleteDirectoryTree(child.c_str())) {
          return false;
        }
      } else {
        if (!DeleteFileW(Wide(child.c_str()))) return false;
        Notify(SHCNE_DELETE, child);
      }
    }
  }
  if (!RemoveDirectoryW(Wide(path))) return false;
  Notify(SHCNE_RMDIR | SHCNE_DELETE, top);
  return true;
}

}  // namespace marrowby
