/*
 * Keeps FallbackAnswers in a file on POSIX systems. The file is read on the first Find or Remember
 * and accepted only when its bytes parse, its environment list equals the current one and every
 * stamped path stats as it did when stamped. Remember stamps the watched paths anew when no valid
 * answers were loaded, adds the block and rewrites the whole file each time. Loading happens at
 * most once per object, so changes made to watched paths after that are not seen by this object.
 */
#include "platform/gdi/fallback_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/base/atomic_file.h"
#include "platform/base/environment.h"
#include "platform/base/whole_file.h"

namespace marrowby::platform::gdi {
namespace {

constexpr const char* kFileName = "fallback-fonts";
// A few blocks of a few faces are a few kilobytes; anything near this is
// not ours.
constexpr std::size_t kFileLimit = 4u << 20;

// What fontconfig reads to find its configuration, fonts and caches.
constexpr const char* kEnvironment[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",         "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_DATA_DIRS",      "XDG_CACHE_HOME",
};

// Example: tv_sec 2, tv_nsec 5 give 2000000005.
std::int64_t Nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The user's own folder that no one else can write in.
bool IsPrivateFolder(const std::string& folder) {
  // stat follows links; the folder must be a directory owned by the effective user with neither
  // group nor others allowed to write.
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the folder and any missing parent 0700, as the XDG rules ask.
bool MakeFolders(const std::string& folder) {
  // The search starts at 1 to step over the leading '/'; "/a/b/c" makes "/a", "/a/b" and "/a/b/c".
  // An existing part keeps its own mode, and EEXIST is also returned for a part that is not a
  // directory, which IsPrivateFolder then refuses.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

PathStamp StampOfPath(const std::string& path) {
  PathStamp stamp{path};
  struct stat st {};
  // A missing path keeps present false and zero fields, so a path missing at stamping and still
  // missing compares equal, and its appearing voids the answers.
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.present = true;
  stamp.modifiedNs = Nanoseconds(st.st_mtim);
  stamp.changedNs = Nanoseconds(st.st_ctim);
  stamp.size = std::uint64_t(st.st_size);
  stamp.inode = std::uint64_t(st.st_ino);
  return stamp;
}

FallbackCache::FallbackCache(std::string folder, std::vector<std::string> environment)
    : folder_(std::move(folder)), environment_(std::move(environment)) {
  // An empty folder leaves file_ empty, which makes Load and Remember skip the disk.
  if (!folder_.empty()) file_ = folder_ + "/" + kFileName;
}

FallbackCache FallbackCache::ForThisUser() {
  std::vector<std::string> environment;
  // Entries follow the order of kEnvironment, so the list compared in Load has the same order in
  // every process.
  for (const char* name : kEnvironment) {
    const std::optional<std::string> value = EnvironmentVariable(name);
    environment.push_back(value ? std::string(name) + "=" + *value : std::string(name));
  }
  std::string base;
  // Only absolute values are used; with neither, base stays empty and the answers are kept in this
  // process only.
  if (auto cache = EnvironmentVariable("XDG_CACHE_HOME"); cache && cache->starts_with('/')) {
    base = *cache;
  } else if (auto home = EnvironmentVariable("HOME"); home && home->starts_with('/')) {
    base = *home + "/.cache";
  }
  while (base.size() > 1 && base.ends_with('/')) base.pop_back();
  return FallbackCache(base.empty() ? std::string() : base + "/marrowby", std::move(environment));
}

void FallbackCache::Load() {
  // Set first, so a load that fails is not retried by later calls.
  loaded_ = true;
  if (file_.empty() || !IsPrivateFolder(folder_)) return;
  WholeFileOptions options;
  options.limit = kFileLimit;
  options.regularFileOnly = true;
  const Result<std::vector<std::uint8_t>> bytes = ReadWholeFile(file_, options);
  if (!bytes) return;
  std::optional<FallbackAnswers> kept = FallbackAnswers::FromBytes(bytes.value());
  if (!kept || kept->environment != environment_) return;
  for (const PathStamp& stamp : kept->stamps) {
    // One stamp that differs voids every answer in the file.
    if (StampOfPath(stamp.path) != stamp) return;
  }
  answers_ = std::move(*kept);
  stamped_ = true;
}

std::optional<const FallbackFaceFile*> FallbackCache::Find(char32_t c, int weight, bool italic) {
  if (!loaded_) Load();
  return answers_.Find(c, weight, italic);
}

void FallbackCache::Remember(CodePointBlock block, int weight, bool italic,
                             const std::vector<std::optional<FallbackFaceFile>>& faces,
                             const std::function<std::vector<std::string>()>& watched) {
  if (!loaded_) Load();
  // The watched paths are asked for only when no valid stamps are held; duplicates are removed
  // after sorting and relative paths are dropped.
  if (!stamped_) {
    answers_ = FallbackAnswers();
    answers_.environment = environment_;
    std::vector<std::string> paths = watched();
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (const std::string& path : paths) {
      if (path.starts_with('/')) answers_.stamps.push_back(StampOfPath(path));
    }
    stamped_ = true;
  }
  answers_.Add(block, weight, italic, faces);
  // The folder is made and checked again before each write, since it may have changed since Load.
  if (file_.empty() || !MakeFolders(folder_) || !IsPrivateFolder(folder_)) return;
  const std::vector<std::uint8_t> bytes = answers_.Bytes();
  // Best effort: a cache that cannot be written costs the next process time.
  const FilePiece piece{bytes.data(), bytes.size()};
  (void)WriteFileAtomically(file_.c_str(), std::span(&piece, 1), DiskFlush::Never);
}

}  // namespace marrowby::platform::gdi
