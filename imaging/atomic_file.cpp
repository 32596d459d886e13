/*
 * Writes a whole file so that its target is replaced in one step. The bytes go into a fresh,
 * uniquely named file in the target's own directory, which is written out, given the old file's
 * permission bits, synced and closed, and then renamed over the target (after following a symbolic
 * link). The directory is synced at the end. If any step fails, the temporary file is removed and
 * errno holds the error of the first step that failed.
 */
#include "imaging/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/unique_fd.h"

namespace marrowby {
namespace {

using platform::UniqueFd;

// The file a write to `path` lands in: a symbolic link is followed, as
// fopen(path, "wb") would.
std::string ResolveTarget(const char* path) {
  // Only a link is resolved. If realpath fails, for example on a dangling link, the path is used
  // as given.
  struct stat info {};
  if (::lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* real = ::realpath(path, nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return path;
}

// Loops over short writes and retries after EINTR. A write that returns 0 counts as a failure, so
// the loop cannot spin forever.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void SyncDirectory(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());  // best effort: the rename is done
}

// Makes a new, empty file with a name nobody else uses in `dir`.
UniqueFd CreateTempFile(const std::string& dir, const std::string& base, std::string* name) {
  // The counter is shared across the process, so two writers in one process never race for the
  // same name. The pid keeps separate processes apart.
  static std::atomic<unsigned> counter{0};
  // Keep the temporary name within NAME_MAX whatever the target's length.
  const std::string stem = base.substr(0, 120);
  // Only a name clash (EEXIST) leads to another try, up to 64 in all. Any other open error stops
  // at once.
  for (int attempt = 0; attempt < 64; ++attempt) {
    const auto tick = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[80];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%llx", static_cast<long>(::getpid()),
                  counter.fetch_add(1), tick & 0xFFFFFFFFull);
    *name = dir + "/." + stem + suffix;
    // O_EXCL makes sure the file is newly made by this call, never an existing one that could be
    // reused.
    const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return UniqueFd(fd);
    if (errno != EEXIST) break;
  }
  name->clear();
  return UniqueFd();
}

}  // namespace

bool WriteFileAtomically(const char* path, const void* data, std::size_t size) {
  if (path == nullptr || *path == '\0' || (data == nullptr && size > 0)) {
    errno = EINVAL;
    return false;
  }

  const std::string target = ResolveTarget(path);
  struct stat existing {};
  // stat follows links, so this checks the resolved target. A directory or device is refused
  // before anything is written.
  const bool replacing = ::stat(target.c_str(), &existing) == 0;
  if (replacing && !S_ISREG(existing.st_mode)) {
    errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    return false;
  }

  // For example "a/b.jpg" gives dir "a", "/x" gives "/", "x" gives ".". A path ending in '/'
  // leaves base empty, which is refused below.
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) {
    errno = EISDIR;
    return false;
  }

  std::string tempName;
  // The temporary file sits in the target's directory, so the rename stays on one filesystem.
  UniqueFd fd = CreateTempFile(dir, base, &tempName);
  if (fd.get() < 0) return false;

  // errno of the first step that failed is what the caller gets to see.
  int failure = 0;
  const auto step = [&failure](bool ok) {
    if (!ok && failure == 0) failure = errno != 0 ? errno : EIO;
    return ok;
  };
  bool ok = step(WriteAll(fd.get(), static_cast<const std::uint8_t*>(data), size));
  // Only a replaced file's mode is copied. A new file keeps 0666 less the umask.
  if (ok && replacing) ok = step(::fchmod(fd.get(), existing.st_mode & 07777) == 0);
  if (ok) ok = step(::fsync(fd.get()) == 0);
  // Close runs even after an earlier failure, so the descriptor is always released. Its own error
  // counts only if nothing failed before.
  ok = step(fd.Close()) && ok;
  // The rename comes after fsync, so the new name never points at data that has not reached the
  // disk.
  if (ok) ok = step(::rename(tempName.c_str(), target.c_str()) == 0);
  if (!ok) {
    ::unlink(tempName.c_str());
    errno = failure;
    return false;
  }
  SyncDirectory(dir);
  return true;
}

}  // namespace marrowby
