#pragma once
// Replacing a file so that a failed write never destroys the old one: the one
// writer of every file the system writes (cards, images, resource updates,
// records, links).
#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/base/write_all.h"

namespace marrowby::platform {

// Writes the bytes as the new content of path (UTF-8), with these rules:
// - A symbolic link is followed to the file it names (also when that file
//   does not exist yet); the file is replaced, the link stays.
// - A target a plain open for writing would refuse is refused the same way:
//   no write permission (EACCES), a read-only file system (EROFS), a folder
//   (EISDIR); a target that is not a regular file (a device, a FIFO) is
//   refused with EINVAL, "not a regular file" in *why.
// - The bytes go to a new file beside the target, which is flushed to disk
//   (fsync), given the target's mode (and, for root, its owner and group),
//   renamed over the target, and the folder is flushed too. A new target
//   gets 0666 & ~umask.
// - On any failure the new file is removed and an existing target is left as
//   it was; the result is false with errno telling why, or the reason in
//   words.
// - A file size limit makes the write fail with EFBIG rather than kill the
//   process (SIGXFSZ is ignored from then on); SIGINT, SIGTERM and SIGHUP
//   remove the new file, then end the process as they would have. A program
//   that ignores or handles one of these signals itself keeps its choice.
// The rename needs write permission on the folder, so a writable file in a
// folder the user cannot write in is refused (EACCES) too. Hard links to the
// target are not carried over: the target becomes a new file.
//
// On Windows the path is checked first (platform/base/windows_path_check.h:
// device names, trailing dots, drive-relative paths... are refused with
// EINVAL and the reason in words) and opened wide, with \\?\ past 260
// characters. The new file is written beside the target with WriteFile,
// flushed (FlushFileBuffers), and put in place by ReplaceFileW when the
// target exists (which keeps its attributes, security and creation time)
// or MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) when
// it does not. A read-only target is refused (EACCES), a folder is EISDIR.
// Ctrl+C and Ctrl+Break remove the new file before the process ends.
// Windows refuses to replace a file while a view of it is mapped (EACCES).
bool WriteFileAtomically(const char* path, const void* data, std::size_t size);
Result<> WriteFileAtomically(const char* path, const FilePiece& bytes);

// The same for content in pieces, written one after the other with
// writev (platform/base/write_all.h), never joined into one block first.
Result<> WriteFileAtomically(const char* path, std::span<const FilePiece> pieces);

// ".<target name, at most 120 bytes of it>.marrowby-tmp-": how every
// temporary file the writer makes beside targetName begins; the process id,
// a count and a clock reading follow ("-PID-N-HEX").
std::string TemporaryFilePrefix(std::string_view targetName);

// True when name has the form of a temporary file of this writer, of any
// target: a leading '.', then ".marrowby-tmp-PID-N-HEX" at its end.
bool IsWritersTemporaryFileName(std::string_view name);

// True when name, an entry of the target's folder, is one of the temporary
// files the writer makes beside the target named targetName (a write in
// progress, or one a killed process left).
bool IsTemporaryFileOf(std::string_view name, std::string_view targetName);

// Removes from a folder the temporary files writes left behind when their
// process was killed outright (kill -9, the OOM killer, a crash): only files
// named as this writer names them (IsWritersTemporaryFileName), regular
// files last written before `before` (the start of the run that cleans up),
// which no write holds. A write holds its file from its creation until the
// rename (on POSIX an flock taken at creation; on Windows the open handle,
// which a removal opening the file for itself alone cannot share), so a
// concurrent run's write is never removed. Best effort: what cannot be
// opened or removed stays. The number removed.
std::size_t RemoveLeftTemporaryFiles(std::string_view utf8Folder,
                                     std::chrono::system_clock::time_point before);

// Whether a write waits for the disk.
enum class DiskFlush {
  // The file and its folder are flushed before the write returns.
  Always,
  // Only a write that replaces a file is flushed: what was there is never
  // lost to a crash. A new file is renamed into place from the page cache,
  // so a crash before the system writes it back can leave it empty. For a
  // program making many files it can make again (a batch of cards), where
  // a flush per file would cost more than the work (10-25 ms each here).
  ReplacementsOnly,
  // Nothing is flushed, not even a replacement: for a cache the program
  // rebuilds when it is lost, whose reader checks what it reads (a crash
  // can leave the file empty or holding old bytes).
  Never,
};
Result<> WriteFileAtomically(const char* path, std::span<const FilePiece> pieces,
                             DiskFlush flush);

// Makes a write beyond the file size limit fail with EFBIG instead of
// killing the process with SIGXFSZ, unless the program handles the signal
// itself (nothing to do on Windows, which has no such signal). WriteFileAtomically does this; a program writing elsewhere (its
// standard output) calls it first.
void IgnoreFileSizeSignal();

}  // namespace marrowby::platform
