#include "sysservices/file_operations.h"


#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"
#include "platform/base/utf.h"
#include "sysservices/shell_notify.h"

namespace marrowby {
namespace {

using platform::SHChangeNotify;
using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

constexpr std::uint32_t kPathFlags = platform::SHCNF_PATHW | platform::SHCNF_FLUSH;
constexpr std::size_t kChainCapacity = 1024;

void Notify(std::int32_t event, const std::u16string& path) {
  SHChangeNotify(event, kPathFlags, path.c_str(), nullptr);
}

bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

using Fd = platform::UniqueFd;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Opens the directory `name` under `parent` without following a link, first
// giving its owner rwx when that is missing (clearing "read-only"). The
// mode change goes through an O_PATH handle, so it can never reach what a
// link points at. -1 when it is not a directory or cannot be opened.
int OpenDirectoryForRemoval(int parent, const char* name) {
  Fd handle(openat(parent, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (handle.get() < 0) return -1;
  struct stat st{};
  if (fstat(handle.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  if ((st.st_mode & S_IRWXU) != S_IRWXU) {
    const std::string self = "/proc/self/fd/" + std::to_string(handle.get());
    chmod(self.c_str(), (st.st_mode & 07777) | S_IRWXU);  // failure shows up below
  }
  return openat(handle.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Removes what lies inside the open directory dirFd, then the caller removes
// the directory itself. `display` is its path for the notifications.
bool RemoveContents(int dirFd, const std::u16string& display, bool notify) {
  const int walkFd = dup(dirFd);
  if (walkFd < 0) return false;
  std::unique_ptr<DIR, DirCloser> dir(fdopendir(walkFd));
  if (!dir) {
    close(walkFd);
    return false;
  }
  while (true) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) return errno == 0;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::u16string child = display + u'/' + Utf8ToUtf16(name);

    struct stat st{};
    if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
      Fd childFd(OpenDirectoryForRemoval(dirFd, entry->d_name));
      if (childFd.get() < 0 || !RemoveContents(childFd.get(), child, notify)) return false;
      if (unlinkat(dirFd, entry->d_name, AT_REMOVEDIR) != 0) return false;
      if (notify) Notify(platform::SHCNE_RMDIR | platform::SHCNE_DELETE, child);
    } else {
      // Files, and links of any kind: the entry itself goes.
      if (unlinkat(dirFd, entry->d_name, 0) != 0) return false;
      if (notify) Notify(platform::SHCNE_DELETE, child);
    }
  }
}

bool RemoveTree(const std::u16string& path, bool notify) {
  std::string narrow = Utf16ToUtf8(path);
  Fd dirFd(OpenDirectoryForRemoval(AT_FDCWD, narrow.c_str()));
  // An enumeration that cannot be opened just has no entries; removing the
  // directory then decides.
  if (dirFd.get() >= 0 && !RemoveContents(dirFd.get(), path, notify)) return false;
  while (narrow.size() > 1 && narrow.back() == '/') narrow.pop_back();
  return rmdir(narrow.c_str()) == 0;
}

std::u16string WithoutTrailingSlashes(std::u16string path) {
  while (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

}  // namespace

bool PathExists(const char16_t* path) {
  return path != nullptr && access(Utf16ToUtf8(path).c_str(), F_OK) == 0;
}

bool IsSingleLevelName(std::u16string_view name) {
  return !name.empty() && name.find(u'/') == std::u16string_view::npos && name != u"." &&
         name != u"..";
}

bool DeleteShellItem(const char16_t* path) {
  if (path == nullptr || path[0] == u'\0') return false;
  const std::u16string item = path;
  const std::string narrow = Utf16ToUtf8(item);
  struct stat st{};
  if (lstat(narrow.c_str(), &st) != 0) return false;
  const bool removed = S_ISDIR(st.st_mode) ? RemoveTree(WithoutTrailingSlashes(item), false)
                                           : unlink(narrow.c_str()) == 0;
  if (!removed) return false;
  Notify(platform::SHCNE_DELETE, item);
  return true;
}

bool CreateDirectoryChain(const char16_t* path, char16_t separator) {
  if (path == nullptr) return false;
  const std::u16string full = path;
  if (full.size() < 3 || full.size() > kChainCapacity) return false;
  if (Exists(Utf16ToUtf8(full))) return true;

  std::size_t afterLastSeparator = 0;
  for (std::size_t i = 1; i < full.size(); ++i) {
    if (full[i] != separator) continue;
    const std::string prefix = Utf16ToUtf8(std::u16string_view(full).substr(0, i));
    if (!Exists(prefix) && mkdir(prefix.c_str(), 0777) != 0) return false;
    afterLastSeparator = i + 1;
  }
  if (afterLastSeparator != full.size() && mkdir(Utf16ToUtf8(full).c_str(), 0777) != 0) {
    return false;
  }
  Notify(platform::SHCNE_MKDIR, full);
  return true;
}

bool DeleteDirectoryTree(const char16_t* path) {
  if (path == nullptr || path[0] == u'\0') return false;
  const std::u16string top = WithoutTrailingSlashes(path);
  if (!RemoveTree(top, true)) return false;
  Notify(platform::SHCNE_RMDIR | platform::SHCNE_DELETE, path);
  return true;
}

}  // namespace marrowby
