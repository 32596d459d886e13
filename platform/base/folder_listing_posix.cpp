/*
 * Lists a folder through one descriptor: readdir gives the names, fstatat against that descriptor
 * gives each entry's kind and size through links, and the entries are sorted by name bytes.
 * IdentifyFolder and StatusOfPath each make one link-following stat.
 */
#include "platform/base/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/base/unique_fd.h"

namespace marrowby::platform {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

EntryKind KindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  return EntryKind::Other;
}

}  // namespace

bool ListFolder(std::string_view utf8Folder, FolderListing& listing) {
  listing = {};
  const std::string folder(utf8Folder);
  UniqueFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() < 0) return false;
  // fdopendir takes over the descriptor it is given, so the stream gets a duplicate and dirFd
  // stays open for the fstatat calls below.
  const int own = dup(dirFd.get());  // closedir closes its descriptor
  if (own < 0) return false;
  std::unique_ptr<DIR, DirCloser> stream(fdopendir(own));
  if (!stream) {
    // fdopendir failed, so the duplicate has no owner yet and must be closed here.
    close(own);
    return false;
  }
  while (const dirent* found = readdir(stream.get())) {
    const std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = std::string(name);
    struct stat st;
    // An entry that vanished after readdir, or that cannot be stated, is skipped.
    if (fstatat(dirFd.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entry.link = S_ISLNK(st.st_mode);
    // A link is stated again through to its target; a link whose target is missing fails here and
    // is left out.
    if (entry.link && fstatat(dirFd.get(), entry.name.c_str(), &st, 0) != 0) continue;
    entry.kind = KindOf(st);
    entry.size = std::uint64_t(st.st_size);
    listing.entries.push_back(std::move(entry));
  }
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool IdentifyFolder(std::string_view utf8Folder, FolderIdentity& identity) {
  struct stat st;
  if (stat(std::string(utf8Folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  identity = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
  return true;
}

bool StatusOfPath(std::string_view utf8Path, EntryKind& kind, std::uint64_t& size) {
  struct stat st;
  if (stat(std::string(utf8Path).c_str(), &st) != 0) return false;
  kind = KindOf(st);
  size = std::uint64_t(st.st_size);
  return true;
}

}  // namespace marrowby::platform
