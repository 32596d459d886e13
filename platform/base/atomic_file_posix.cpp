#include "platform/base/atomic_file.h"

#include <fcntl.h>
#include <dirent.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/unique_fd.h"
#include "platform/base/write_all.h"

namespace marrowby::platform {
namespace {

constexpr int kNotRegular = -1;  // a failure without an errno of its own

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Temporary files being written, for the signal handler to remove. A slot is
// free (0), being filled (1) or armed (2); the handler reads armed ones only.
// constinit keeps the table in zero-filled memory: built at start-up, its 16
// slots (one per page) cost every process 16 page faults before main().
struct PendingFile {
  std::atomic<int> state{0};
  char path[PATH_MAX] = {};
};
constinit PendingFile pendingFiles[16];

extern "C" void RemovePendingFilesAndDie(int signal) {
  const int savedErrno = errno;
  for (PendingFile& file : pendingFiles) {
    if (file.state.load() == 2) ::unlink(file.path);
  }
  // Die of the signal as if nobody had caught it; it is blocked inside the
  // handler, so it arrives when the handler returns.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  errno = savedErrno;
}

// Looked at on every write, as a program may change its mind in between.
void InstallCleanupHandlers() {
  for (const int signal : kCleanupSignals) {
    struct sigaction current {};
    // A program that ignores or handles the signal keeps its choice.
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemovePendingFilesAndDie;
    sigemptyset(&action.sa_mask);
    for (const int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

// Holds off the cleanup signals in this thread while a temporary file is
// created and registered, so no signal falls between the two.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~CleanupSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// Whether path names the file open as fd (the same device and inode).
bool NamesFile(const std::string& path, int fd) {
  struct stat named {}, open {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The temporary file beside the target: removed on every path unless the
// rename took it, and known to the signal handler meanwhile.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
    Disarm();
  }

  bool Create(const std::string& dir, const std::string& base, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = TemporaryFilePrefix(base);
    CleanupSignalsBlocked blocked;
    for (int attempt = 0; attempt < 64; ++attempt) {
      const auto tick = static_cast<unsigned long long>(
          std::chrono::steady_clock::now().time_since_epoch().count());
      char suffix[80];
      std::snprintf(suffix, sizeof suffix, "%ld-%u-%llx", static_cast<long>(::getpid()),
                    counter.fetch_add(1), tick & 0xFFFFFFFFull);
      const std::string name = dir + "/" + prefix + suffix;
      UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
      if (fd.get() < 0) {
        if (errno != EEXIST) return false;
        continue;
      }
      // The lock tells a later run's clean-up (RemoveLeftTemporaryFiles) that
      // the file is being written; it lasts until the rename, through a
      // second descriptor, since the first is closed before.
      // A file system without flock goes without: a clean-up that cannot
      // lock a file leaves it.
      UniqueFd lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
      if (lock.get() < 0) {
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
        return false;
      }
      // A clean-up may have taken the file between its creation and the
      // lock (it holds the lock, or the name is gone): the next name is tried.
      if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
      if (!NamesFile(name, fd.get())) continue;
      fd_ = std::move(fd);
      lock_ = std::move(lock);
      path_ = name;
      Arm();
      return true;
    }
    return false;
  }

  int fd() const { return fd_.get(); }
  UniqueFd& descriptor() { return fd_; }
  const std::string& path() const { return path_; }

  // The rename took the file: nothing to remove any more.
  void Keep() {
    Disarm();
    path_.clear();
  }

 private:
  void Arm() {
    if (path_.size() >= PATH_MAX) return;
    for (int i = 0; i < int(std::size(pendingFiles)); ++i) {
      int expected = 0;
      if (pendingFiles[i].state.compare_exchange_strong(expected, 1)) {
        std::memcpy(pendingFiles[i].path, path_.c_str(), path_.size() + 1);
        pendingFiles[i].state.store(2);
        slot_ = i;
        return;
      }
    }
  }
  void Disarm() {
    if (slot_ >= 0) pendingFiles[slot_].state.store(0);
    slot_ = -1;
  }

  UniqueFd fd_;
  UniqueFd lock_;  // holds the flock; closed after the rename or the removal
  std::string path_;
  int slot_ = -1;
};

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to path lands in, following symbolic links as open()
// would, including a link to a file that does not exist yet. Sets *exists
// and *info for an existing target. False with errno on a failure (ELOOP,
// ENOTDIR, EACCES...).
bool ResolveTarget(const char* path, std::string* target, bool* exists, struct stat* info) {
  *target = path;
  for (int hops = 0; hops <= 40; ++hops) {
    if (::lstat(target->c_str(), info) != 0) {
      if (errno != ENOENT) return false;
      *exists = false;
      return true;
    }
    if (!S_ISLNK(info->st_mode)) {
      *exists = true;
      return true;
    }
    char link[PATH_MAX];
    const ssize_t n = ::readlink(target->c_str(), link, sizeof link);
    if (n < 0) return false;
    if (std::size_t(n) >= sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string next(link, std::size_t(n));
    *target = next.starts_with('/') ? next : DirectoryOf(*target) + "/" + next;
  }
  errno = ELOOP;
  return false;
}

void SyncDirectory(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());  // best effort: the rename is done
}

// The file gets the target's owner and group back where that is allowed:
// root for both, anyone for a group they belong to.
bool KeepOwner(int fd, const struct stat& target) {
  if (::geteuid() == 0) {
    return (target.st_uid == 0 && target.st_gid == 0) ||
           ::fchown(fd, target.st_uid, target.st_gid) == 0;
  }
  if (target.st_gid != ::getegid()) ::fchown(fd, uid_t(-1), target.st_gid);  // may be refused
  return true;
}

int Replace(const char* path, std::span<const FilePiece> pieces, DiskFlush flush) {
  if (path == nullptr || *path == '\0') return EINVAL;
  for (const FilePiece& piece : pieces) {
    if (piece.data == nullptr && piece.size > 0) return EINVAL;
  }

  std::string target;
  bool exists = false;
  struct stat existing {};
  if (!ResolveTarget(path, &target, &exists, &existing)) return errno;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    if (!S_ISREG(existing.st_mode)) return kNotRegular;
    // What a plain open for writing would refuse (permissions as the
    // effective user, a read-only mount, an immutable file).
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  }

  const std::string dir = DirectoryOf(target);
  const std::string base = target.substr(target.rfind('/') + 1);
  if (base.empty() || base == "." || base == "..") return EISDIR;

  IgnoreFileSizeSignal();
  InstallCleanupHandlers();
  TempFile temp;
  // A replaced file's content is no more readable while it is written than
  // the file itself; a new one is created as open(O_CREAT, 0666) would.
  if (!temp.Create(dir, base, exists ? 0600 : 0666)) return errno;

  if (!WriteAll(temp.fd(), pieces)) return errno;
  // Owner first: a change of owner clears the set-id bits the mode restores.
  if (exists && !KeepOwner(temp.fd(), existing)) return errno;
  if (exists && ::fchmod(temp.fd(), existing.st_mode & 07777) != 0) return errno;
  const bool flushed =
      flush == DiskFlush::Always || (exists && flush == DiskFlush::ReplacementsOnly);
  if (flushed && ::fsync(temp.fd()) != 0) return errno;
  if (!temp.descriptor().Close()) return errno;
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return errno;
  temp.Keep();
  if (flushed) SyncDirectory(dir);
  return 0;
}

Result<> Finish(int failure) {
  if (failure == 0) return {};
  errno = failure == kNotRegular ? EINVAL : failure;
  const int saved = errno;
  Failure reason{failure == kNotRegular ? "not a regular file" : std::strerror(failure)};
  errno = saved;
  return reason;
}

}  // namespace

std::size_t RemoveLeftTemporaryFiles(std::string_view utf8Folder,
                                     std::chrono::system_clock::time_point before) {
  const std::string folder(utf8Folder.empty() ? "." : utf8Folder);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return 0;
  DIR* const listing = ::fdopendir(folderFd);
  if (listing == nullptr) {
    ::close(folderFd);
    return 0;
  }
  const auto beforeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            before.time_since_epoch()).count();
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const char* name = entry->d_name;
    if (!IsWritersTemporaryFileName(name)) continue;
    UniqueFd file(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const long long written = (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    if (written >= beforeNs) continue;
    // A write in progress holds the lock; a killed one's went with it.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat named {};
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != info.st_dev || named.st_ino != info.st_ino) {
      continue;
    }
    if (::unlinkat(folderFd, name, 0) == 0) ++removed;
  }
  ::closedir(listing);  // closes folderFd too
  return removed;
}

void IgnoreFileSizeSignal() {
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    std::signal(SIGXFSZ, SIG_IGN);
  }
}

Result<> WriteFileAtomically(const char* path, std::span<const FilePiece> pieces,
                             DiskFlush flush) {
  return Finish(Replace(path, pieces, flush));
}

}  // namespace marrowby::platform
