// The one file writer: all or nothing, and the rules a plain write follows.
#include "platform/base/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace marrowby::platform {
namespace {

namespace fs = std::filesystem;

// These are the ids InChild switches to and that root hands files to with chown; a refused switch
// makes the affected test skip.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Reads the whole file as bytes; a missing file gives an empty string, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A plain write that truncates in place, used only to set up files before the writer under test
// runs.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Wraps WriteFileAtomically for a single buffer; why receives reason() whether or not the write
// succeeded.
bool Write(const std::string& path, const std::string& text, std::string* why = nullptr) {
  const Result<> written = WriteFileAtomically(path.c_str(), FilePiece{text.data(), text.size()});
  if (why != nullptr) *why = written.reason();
  return written.ok();
}

// The fields stay zeroed when stat fails, so ModeOf of a missing path gives 0.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info;
}

// Keeps the permission, set-id and sticky bits and drops the file-type bits.
mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

// Runs body in a child process and returns its exit status; -signal when a
// signal ended it. With asUser, the child first becomes nobody (the tests run
// as root, and root passes every permission check); -1000 when it cannot.
int InChild(const std::function<int()>& body, bool asUser = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Groups are dropped and the gid set before the uid, because after setuid the process could no
    // longer change them; exit 100 marks a failed switch.
    if (asUser && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(100);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A signal death comes back negative so it cannot be mistaken for an errno used as an exit code.
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  if (asUser && WEXITSTATUS(status) == 100) return -1000;
  return WEXITSTATUS(status);
}

// errno of a failed write as an exit status, 0 for success.
int WriteStatus(const std::string& path, const std::string& text) {
  // errno must still hold the writer's error when it is read here; the exit status keeps only its
  // low 8 bits.
  return Write(path, text) ? 0 : errno;
}

TEST(AtomicFile, CreatesANewFileWithTheUsualPermissions) {
  test::ScratchFolder dir;
  const std::string path = dir.File("new.bin");
  // umask 022 makes the expected mode 0644 whatever the runner's mask, and the old mask is
  // restored after the write.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(Write(path, "hello"));
  ::umask(mask);
  EXPECT_EQ(ReadText(path), "hello");
  EXPECT_EQ(ModeOf(path), 0644u);
  // A single entry shows that no temporary file was left beside the result.
  EXPECT_EQ(dir.Entries().size(), 1u);

  // A null pointer with size 0 is accepted and gives an empty file, unlike null with size 5, which
  // is refused below.
  ASSERT_TRUE(WriteFileAtomically(dir.File("empty.bin").c_str(), nullptr, 0));
  EXPECT_EQ(fs::file_size(dir.File("empty.bin")), 0u);

  const std::string a = "first ", b = "second";
  // The null piece of size 0 in the middle adds nothing, and the other pieces are joined in order.
  const FilePiece pieces[] = {{a.data(), a.size()}, {nullptr, 0}, {b.data(), b.size()}};
  ASSERT_TRUE(WriteFileAtomically(dir.File("pieces.bin").c_str(), pieces));
  EXPECT_EQ(ReadText(dir.File("pieces.bin")), "first second");
}

TEST(AtomicFile, ReplacesContentAndKeepsTheOldFilesMode) {
  test::ScratchFolder dir;
  const std::string path = dir.File("card.jpg");
  // The old content is longer than the new, so reading back exactly "new" proves a replacement and
  // not an overwrite that left a tail.
  WriteText(path, "a much longer old content");
  ::chmod(path.c_str(), 0600);
  ASSERT_TRUE(Write(path, "new"));
  EXPECT_EQ(ReadText(path), "new");
  // The file takes 0600 from the file it replaces, not a mode derived from the umask.
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(dir.Entries().size(), 1u);
}

TEST(AtomicFile, FollowsSymbolicLinksToTheFileTheyName) {
  test::ScratchFolder dir;
  fs::create_directory(dir.path() / "sub");
  WriteText(dir.File("sub/real.jpg"), "old");
  struct Case {
    const char* name;
    std::string link;
    std::string linkText;  // what the link holds
    std::string target;    // the file that must get the bytes
  };
  // Relative link text resolves from the link's own folder: ../rel.jpg from sub reaches rel.jpg,
  // which reaches sub/real.jpg; a link to a missing file makes the file it names.
  const Case cases[] = {
      {"absolute", dir.File("abs.jpg"), dir.File("sub/real.jpg"), dir.File("sub/real.jpg")},
      {"relative, into a folder", dir.File("rel.jpg"), "sub/real.jpg", dir.File("sub/real.jpg")},
      {"a link to a link", dir.File("sub/hop.jpg"), "../rel.jpg", dir.File("sub/real.jpg")},
      {"to a file not there yet", dir.File("new.jpg"), "sub/made.jpg", dir.File("sub/made.jpg")},
  };
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    [&] {
      fs::create_symlink(c.linkText, c.link);
      ASSERT_TRUE(Write(c.link, c.name)) << c.name << ": " << std::strerror(errno);
      // The link must survive as a link with unchanged text, while the bytes go to the target.
      EXPECT_TRUE(fs::is_symlink(c.link)) << c.name;
      EXPECT_EQ(fs::read_symlink(c.link).string(), c.linkText) << c.name;
      EXPECT_EQ(ReadText(c.target), c.name);
    }();
  }
  EXPECT_EQ(dir.Entries().size(), 4u);  // sub and three links, nothing else
}

TEST(AtomicFile, FailuresLeaveEverythingAsItWasAndSayWhy) {
  test::ScratchFolder dir;
  const std::string existing = dir.File("keep.jpg");
  WriteText(existing, "old picture");
  fs::create_directory(dir.path() / "folder");
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink("loop2", dir.path() / "loop1");
  fs::create_symlink("loop1", dir.path() / "loop2");
  // Each path fails in its own way: a missing chain of folders, a trailing slash, a regular file
  // used as a folder, and two links naming each other.
  const std::string missing = dir.File("gone/sub/out.jpg");
  const std::string folder = dir.File("folder");
  const std::string folderSlash = dir.File("folder/");
  const std::string underFile = dir.File("keep.jpg/x");
  const std::string loop = dir.File("loop1");

  struct Case {
    const char* name;
    const char* path;
    const void* data;
    std::size_t size;
    int error;
    std::string why;
  };
  // Reasons are the strerror texts, except that a device or FIFO fails with EINVAL and its own
  // wording.
  const Case cases[] = {
      {"the folder does not exist", missing.c_str(), "x", 1, ENOENT, "No such file or directory"},
      {"the target is a folder", folder.c_str(), "x", 1, EISDIR, "Is a directory"},
      {"no file name", folderSlash.c_str(), "x", 1, EISDIR, "Is a directory"},
      {"a file as a folder", underFile.c_str(), "x", 1, ENOTDIR, "Not a directory"},
      {"a device", "/dev/null", "x", 1, EINVAL, "not a regular file"},
      {"a FIFO (and no wait for a reader)", fifo.c_str(), "x", 1, EINVAL, "not a regular file"},
      {"links in a loop", loop.c_str(), "x", 1, ELOOP, std::strerror(ELOOP)},
      {"null path", nullptr, "x", 1, EINVAL, "Invalid argument"},
      {"empty path", "", "x", 1, EINVAL, "Invalid argument"},
      {"bytes missing", existing.c_str(), nullptr, 5, EINVAL, "Invalid argument"},
  };
  for (const Case& c : cases) {
    // errno is cleared first so that a stale value left from an earlier case cannot pass the
    // check.
    errno = 0;
    const Result<> written = WriteFileAtomically(c.path, FilePiece{c.data, c.size});
    EXPECT_FALSE(written) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    EXPECT_EQ(written.reason(), c.why) << c.name;
  }

  // The old text, the still-empty folder and exactly five entries (keep.jpg, folder, fifo, loop1,
  // loop2) show that no failure left a file behind.
  EXPECT_EQ(ReadText(existing), "old picture");
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
  EXPECT_EQ(dir.Entries().size(), 5u);
}

// The rules that only bind a user without privileges.
TEST(AtomicFile, RefusesWhatAPlainWriteWouldRefuseAsAnUnprivilegedUser) {
  test::ScratchFolder dir;
  // The folder is writable by anyone, so each refusal must come from the file's own mode or from
  // the locked subfolder.
  fs::permissions(dir.path(), fs::perms::all);  // a folder anyone may write in
  const std::string readOnly = dir.File("read-only.rec");
  const std::string own = dir.File("own.rec");
  WriteText(readOnly, "kept");
  WriteText(own, "old");
  ::chmod(readOnly.c_str(), 0444);
  ::chmod(own.c_str(), 0600);
  // As root the files go to nobody so that the child owns own.rec; otherwise the test's own user
  // stays the owner.
  if (::geteuid() == 0) {
    ::chown(readOnly.c_str(), kNobody, kNogroup);
    ::chown(own.c_str(), kNobody, kNogroup);
  }
  // The file inside allows writing, but replacing it needs a new entry in a 0555 folder, and that
  // is refused.
  fs::create_directory(dir.path() / "locked");
  WriteText(dir.File("locked/open.rec"), "kept too");
  ::chmod(dir.File("locked/open.rec").c_str(), 0666);
  ::chmod(dir.File("locked").c_str(), 0555);

  struct Case {
    const char* name;
    std::string path;
    int status;  // errno, 0 for success
  };
  const Case cases[] = {
      {"a file without write permission", readOnly, EACCES},
      {"a file in a folder without write permission", dir.File("locked/open.rec"), EACCES},
      {"a file of one's own", own, 0},
  };
  for (const Case& c : cases) {
    // Each case runs in its own child so that the uid change never reaches the test process.
    const int status = InChild([&] { return WriteStatus(c.path, "new"); }, true);
    // GTEST_SKIP returns from the test, so the remaining cases are not run.
    if (status == -1000) GTEST_SKIP() << "cannot become nobody (setuid refused)";
    EXPECT_EQ(status, c.status) << c.name << ": " << std::strerror(status);
  }
  // The refused files keep their text and mode, own.rec is replaced yet keeps 0600, and three
  // entries (read-only.rec, own.rec, locked) mean no temporary file stayed.
  EXPECT_EQ(ReadText(readOnly), "kept");
  EXPECT_EQ(ModeOf(readOnly), 0444u);
  EXPECT_EQ(ReadText(dir.File("locked/open.rec")), "kept too");
  EXPECT_EQ(ReadText(own), "new");
  EXPECT_EQ(ModeOf(own), 0600u);
  EXPECT_EQ(dir.Entries().size(), 3u);
  ::chmod(dir.File("locked").c_str(), 0755);
}

TEST(AtomicFile, RootKeepsTheOwnerGroupAndSetIdBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file back to its owner";
  test::ScratchFolder dir;
  const std::string path = dir.File("tool");
  WriteText(path, "old");
  // Handing the file to another owner first checks that a replacement created by root is given
  // back the old owner and group.
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chmod(path.c_str(), 02750), 0);
  ASSERT_TRUE(Write(path, "new"));
  const struct stat info = StatOf(path);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNogroup);
  EXPECT_EQ(info.st_mode & 07777, 02750u);  // a change of owner would have cleared the set-gid bit
  EXPECT_EQ(ReadText(path), "new");
}

// Beyond the file size limit the kernel sends SIGXFSZ, whose default action
// ends the process and leaves the new file behind.
TEST(AtomicFile, AFileSizeLimitIsAFailureNotADeath) {
  test::ScratchFolder dir;
  const std::string path = dir.File("keep.jpg");
  WriteText(path, "old picture");
  const int status = InChild([&] {
    // The default action is restored so that, unless the writer deals with SIGXFSZ itself, the
    // child dies and InChild reports a negative status.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit drops to 4 bytes and the hard limit stays, so the call needs no
    // privilege.
    limit.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string why;
    if (Write(path, "longer than four bytes", &why)) return 0;
    // Success exits 0, the expected reason exits with errno, and any other reason exits 99, so
    // EFBIG as the status proves both the errno and the text.
    return why == "File too large" ? errno : 99;
  });
  EXPECT_EQ(status, EFBIG);
  EXPECT_EQ(ReadText(path), "old picture");
  // One entry means the partly written new file was removed.
  EXPECT_EQ(dir.Entries().size(), 1u);
}

TEST(AtomicFile, AnInterruptedWriteRemovesItsFile) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    [&] {
      test::ScratchFolder dir;
      const std::string path = dir.File("big.bin");
      WriteText(path, "old");
      // Long enough a write (32 MiB of untouched, zero pages, and its flush)
      // to be caught in the middle: the signal goes out as soon as the new
      // file shows.
      constexpr std::size_t kSize = 32u << 20;
      const pid_t pid = ::fork();
      if (pid == 0) {
        // A failed mapping exits 98 and a failed write 97; both differ from the signal death the
        // parent expects.
        void* zeros = ::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (zeros == MAP_FAILED) ::_exit(98);
        ::_exit(WriteFileAtomically(path.c_str(), zeros, kSize) ? 0 : 97);
      }
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // A second entry means the writer's temporary file now exists beside big.bin; after 30
      // seconds the signal is sent anyway.
      while (dir.Entries().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      ::kill(pid, signal);
      int status = 0;
      ::waitpid(pid, &status, 0);
      // A failed ASSERT ends only this signal's lambda, so the next signal still runs.
      ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before the signal; status " << status;
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(ReadText(path), "old");
      // Only big.bin with its old text remains: the writer removed its temporary file before the
      // signal ended it.
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"big.bin"}) << strsignal(signal);
    }();
  }
}

// A write frozen in its middle (SIGSTOP) holds its file; once the writer is
// killed outright, the next run's clean-up removes what it left.
TEST(AtomicFile, AKilledWritesFileIsRemovedByTheNextRunAndALiveOneIsNot) {
  test::ScratchFolder dir;
  const std::string path = dir.File("card.jpg");
  WriteText(path, "old");  // a replacement is flushed: a longer write to stop
  constexpr std::size_t kSize = 32u << 20;
  const pid_t pid = ::fork();
  if (pid == 0) {
    void* zeros = ::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (zeros == MAP_FAILED) ::_exit(98);
    ::_exit(WriteFileAtomically(path.c_str(), zeros, kSize) ? 0 : 97);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (dir.Entries().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ::kill(pid, SIGSTOP);
  const std::vector<std::string> during = dir.Entries();
  // The cutoff is an hour ahead, so age alone would let the file go; removing 0 shows that a file
  // whose writer still lives is kept.
  const auto later = std::chrono::system_clock::now() + std::chrono::hours(1);
  const std::size_t removedDuring = RemoveLeftTemporaryFiles(dir.path().string(), later);
  const std::vector<std::string> afterCleanUp = dir.Entries();
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Checked only after the child is killed and reaped, so a skip never leaves a stopped process
  // behind.
  if (during.size() != 2) GTEST_SKIP() << "the write ended before it could be stopped";
  const std::string& temporary = during[0];  // '.' sorts first
  EXPECT_TRUE(IsWritersTemporaryFileName(temporary)) << temporary;
  EXPECT_TRUE(IsTemporaryFileOf(temporary, "card.jpg")) << temporary;
  EXPECT_EQ(removedDuring, 0u);
  EXPECT_EQ(afterCleanUp, during);

  // Only what was written before the run that cleans up.
  const auto earlier = std::chrono::system_clock::now() - std::chrono::hours(1);
  // With the cutoff an hour back the file is newer and stays; with the later cutoff and its writer
  // dead, the one temporary file goes.
  EXPECT_EQ(RemoveLeftTemporaryFiles(dir.path().string(), earlier), 0u);
  EXPECT_EQ(RemoveLeftTemporaryFiles(dir.path().string(), later), 1u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"card.jpg"});
  EXPECT_EQ(ReadText(path), "old");
}

TEST(AtomicFile, TheCleanUpTakesOnlyTheWritersOwnKind) {
  test::ScratchFolder dir;
  struct Case {
    const char* name;
    // Accepted names are hidden and end in three dash-separated fields after the marker; the
    // rejections cover a missing dot, two fields, a non-digit, capital hex, a suffix after the
    // fields and no name before the marker.
    bool writers;
  } const cases[] = {
      {".card.jpg.marrowby-tmp-1234-0-9af3c2", true},
      {".a.marrowby-tmp-1.marrowby-tmp-7-12-0", true},
      {".card.jpg.tmp-1234-0-9af3c2", false},    // the form of earlier versions
      {"card.jpg.marrowby-tmp-1234-0-9af3c2", false},  // not hidden
      {".card.jpg.marrowby-tmp-1234-0", false},
      {".card.jpg.marrowby-tmp-12x4-0-9af", false},
      {".card.jpg.marrowby-tmp-1234-0-9AF", false},
      {".card.jpg.marrowby-tmp-1234-0-9af.jpg", false},
      {".marrowby-tmp-1-2-3", false},
  };
  // Each name is checked by the predicate and also created as a file so that the clean-up below
  // meets it on disk.
  for (const Case& c : cases) {
    EXPECT_EQ(IsWritersTemporaryFileName(c.name), c.writers) << c.name;
    WriteText(dir.File(c.name), "left");
  }
  // Named as the writer names them, but a folder and a link.
  fs::create_directory(dir.path() / ".x.marrowby-tmp-1-2-3");
  // The link names a file that the clean-up does remove, yet the link itself stays.
  fs::create_symlink(dir.File(cases[0].name), dir.path() / ".y.marrowby-tmp-1-2-3");
  const auto later = std::chrono::system_clock::now() + std::chrono::hours(1);
  // Two removals are the two accepted names among the cases; the folder and the link with matching
  // names are not counted.
  EXPECT_EQ(RemoveLeftTemporaryFiles(dir.path().string(), later), 2u);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.File(c.name)), !c.writers) << c.name;
  EXPECT_TRUE(fs::is_directory(dir.path() / ".x.marrowby-tmp-1-2-3"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / ".y.marrowby-tmp-1-2-3"));
}

}  // namespace
}  // namespace marrowby::platform
