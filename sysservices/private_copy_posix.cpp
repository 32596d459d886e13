/*
 * Makes a private copy of a file on POSIX. mkdtemp creates a new folder with mode 0700 under
 * TempFolder. The copy is then opened with O_EXCL and mode 0700, so an existing file is never
 * reused, and CopyContents fills it in 64 KiB pieces. On failure the copy is unlinked and the
 * folder removed.
 */
#include "sysservices/private_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/base/unique_fd.h"
#include "platform/base/utf.h"

namespace marrowby {
namespace {

using platform::Utf16ToUtf8;

// $TMPDIR when it names an absolute path, else /tmp.
std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // A relative or missing TMPDIR falls back to /tmp.
  std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool CopyContents(int from, int to) {
  char piece[65536];
  for (;;) {
    const ssize_t got = read(from, piece, sizeof piece);
    // A read interrupted by a signal is retried rather than treated as an error.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, piece + done, std::size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      // A write that returns 0 counts as a failure, so the loop cannot spin without progress.
      if (put <= 0) return false;
      done += put;
    }
  }
}

}  // namespace

bool CopyToPrivateFolder(const char16_t* source, std::u16string_view fileName,
                         char16_t* outTarget, std::size_t capacity) {
  if (source == nullptr || outTarget == nullptr || capacity == 0) return false;
  // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
  std::string folder = TempFolder() + "/marrowby-update-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return false;
  const std::u16string folderWide = platform::Utf8ToUtf16(folder);
  std::fill(outTarget, outTarget + capacity, u'\0');
  const std::u16string joined = folderWide + u"/" + std::u16string(fileName);
  // One unit is reserved for the terminator: a joined path of 30 characters needs a capacity of at
  // least 31.
  bool ok = joined.size() < capacity;
  if (ok) joined.copy(outTarget, joined.size());
  const std::string target = Utf16ToUtf8(outTarget);
  if (ok) {
    platform::UniqueFd in(open(Utf16ToUtf8(source).c_str(), O_RDONLY | O_CLOEXEC));
    platform::UniqueFd out(in.get() >= 0 ? open(target.c_str(),
                                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700)
                                         : -1);
    // A failed Close also fails the copy.
    ok = in.get() >= 0 && out.get() >= 0 && CopyContents(in.get(), out.get()) && out.Close();
    if (!ok) unlink(target.c_str());
  }
  // rmdir removes only an empty folder, so the copy is unlinked first.
  if (!ok) rmdir(folder.c_str());
  return ok;
}

}  // namespace marrowby
