#include "platform/base/atomic_file.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>

#include "platform/base/unique_fd.h"
#include "platform/base/wide_path.h"
#include "platform/base/win32_error.h"
#include "platform/base/windows_path_check.h"
#include "platform/base/write_all.h"

namespace marrowby::platform {
namespace {

// Temporary files being written, for the console control handler to remove.
// A slot is free (0), being filled (1) or armed (2). The handler runs on a
// thread of its own while the writer may still hold the file open, which is
// why the file is opened with FILE_SHARE_DELETE.
struct PendingFile {
  std::atomic<int> state{0};
  wchar_t path[32768] = {};
};
constinit PendingFile pendingFiles[16];

BOOL WINAPI RemovePendingFiles(DWORD) {
  for (PendingFile& file : pendingFiles) {
    if (file.state.load() == 2) ::DeleteFileW(file.path);
  }
  return FALSE;  // the next handler, in the end the default one, ends the process
}

void InstallCleanupHandler() {
  static std::once_flag once;
  std::call_once(once, [] { ::SetConsoleCtrlHandler(RemovePendingFiles, TRUE); });
}

// Sets errno for the caller and gives the system's words.
Failure FromWin32(DWORD code) {
  Failure failure{Win32Message(code)};
  errno = ErrnoFromWin32(code);
  return failure;
}

Failure FromErrno(int error, const char* reason = nullptr) {
  Failure failure{reason != nullptr ? reason : std::strerror(error)};
  errno = error;
  return failure;
}

class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    const int savedErrno = errno;  // the caller's cause, whatever the clean-up meets
    fd_.reset();
    if (!path_.empty()) ::DeleteFileW(path_.c_str());
    Disarm();
    errno = savedErrno;
  }

  // False with GetLastError() telling why.
  bool Create(const std::wstring& folder, const std::wstring& prefix) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 64; ++attempt) {
      const auto tick = static_cast<unsigned long long>(
          std::chrono::steady_clock::now().time_since_epoch().count());
      wchar_t suffix[80];
      std::swprintf(suffix, std::size(suffix), L"%lu-%u-%llx", ::GetCurrentProcessId(),
                    counter.fetch_add(1), tick & 0xFFFFFFFFull);
      const std::wstring name = folder + prefix + suffix;
      const HANDLE handle =
          ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
          ::CloseHandle(handle);
          ::DeleteFileW(name.c_str());
          ::SetLastError(ERROR_TOO_MANY_OPEN_FILES);
          return false;
        }
        fd_.reset(fd);
        handle_ = handle;
        path_ = name;
        Arm();
        return true;
      }
      if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
      }
    }
    return false;
  }

  int fd() const { return fd_.get(); }
  HANDLE handle() const { return handle_; }
  UniqueFd& descriptor() { return fd_; }
  const std::wstring& path() const { return path_; }

  void Keep() {
    Disarm();
    path_.clear();
  }

 private:
  void Arm() {
    if (path_.size() >= std::size(pendingFiles[0].path)) return;
    for (int i = 0; i < int(std::size(pendingFiles)); ++i) {
      int expected = 0;
      if (pendingFiles[i].state.compare_exchange_strong(expected, 1)) {
        std::wmemcpy(pendingFiles[i].path, path_.c_str(), path_.size() + 1);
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
  HANDLE handle_ = INVALID_HANDLE_VALUE;  // owned by fd_
  std::wstring path_;
  int slot_ = -1;
};

// The file a write to path lands in: a symbolic link (or junction) is
// followed to the file it names, as on POSIX, so that the link stays.
bool FinalPath(const std::wstring& path, std::wstring* target) {
  const HANDLE handle = ::CreateFileW(path.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::wstring final(32768, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(handle, final.data(), DWORD(final.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  ::CloseHandle(handle);
  if (length == 0 || length >= final.size()) return false;
  final.resize(length);
  *target = final;
  return true;
}

Result<> Replace(const char* path, std::span<const FilePiece> pieces, DiskFlush flush) {
  if (path == nullptr || *path == '\0') return FromErrno(EINVAL);
  for (const FilePiece& piece : pieces) {
    if (piece.data == nullptr && piece.size > 0) return FromErrno(EINVAL);
  }
  if (Result<> checked = CheckWindowsPath(path); !checked) {
    return FromErrno(EINVAL, checked.reason().c_str());
  }

  std::wstring target = WidePath(path);
  DWORD attributes = ::GetFileAttributesW(target.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && ::GetLastError() != ERROR_FILE_NOT_FOUND) return FromWin32(::GetLastError());
  if (exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (!FinalPath(target, &target)) {
      // A link to a file not there yet: Windows cannot say where it points
      // without opening what it names, so the link itself is refused.
      if (::GetLastError() != ERROR_FILE_NOT_FOUND) return FromWin32(::GetLastError());
      return FromErrno(EINVAL, "a link to a file that does not exist");
    }
    attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FromWin32(::GetLastError());
  }
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FromErrno(EISDIR);
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return FromErrno(EACCES);

  const std::size_t separator = target.find_last_of(L"\\/:");
  const std::wstring folder = separator == std::wstring::npos ? L"" : target.substr(0, separator + 1);
  const std::wstring base = separator == std::wstring::npos ? target : target.substr(separator + 1);
  if (base.empty() || base == L"." || base == L"..") return FromErrno(EISDIR);

  InstallCleanupHandler();
  TempFile temp;
  const std::string prefix = TemporaryFilePrefix(NarrowFromWide(base));
  if (!temp.Create(folder, WideFromNarrow(prefix))) return FromWin32(::GetLastError());

  if (!WriteAll(temp.fd(), pieces)) return FromErrno(errno);
  const bool flushed =
      flush == DiskFlush::Always || (exists && flush == DiskFlush::ReplacementsOnly);
  if (flushed && !::FlushFileBuffers(temp.handle())) return FromWin32(::GetLastError());
  if (!temp.descriptor().Close()) return FromErrno(errno);

  if (exists) {
    // Keeps the target's attributes, security and creation time; on any
    // failure the target is as it was.
    if (!::ReplaceFileW(target.c_str(), temp.path().c_str(), nullptr,
                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
      return FromWin32(::GetLastError());
    }
  } else {
    const DWORD how = MOVEFILE_REPLACE_EXISTING | (flushed ? MOVEFILE_WRITE_THROUGH : 0);
    if (!::MoveFileExW(temp.path().c_str(), target.c_str(), how)) {
      return FromWin32(::GetLastError());
    }
  }
  temp.Keep();
  return {};
}

}  // namespace

std::size_t RemoveLeftTemporaryFiles(std::string_view utf8Folder,
                                     std::chrono::system_clock::time_point before) {
  std::wstring folder = WidePath(utf8Folder.empty() ? std::string_view(".") : utf8Folder);
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  // FILETIME counts 100 ns from 1601; the clock counts from 1970.
  constexpr long long kFrom1601To1970 = 116444736000000000LL;
  const long long beforeTicks =
      std::chrono::duration_cast<std::chrono::microseconds>(before.time_since_epoch()).count() *
          10 + kFrom1601To1970;
  std::size_t removed = 0;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    if (!IsWritersTemporaryFileName(NarrowFromWide(found.cFileName))) continue;
    const long long written = (long long)found.ftLastWriteTime.dwHighDateTime << 32 |
                              found.ftLastWriteTime.dwLowDateTime;
    if (written >= beforeTicks) continue;
    // Opened for this handle alone: a write in progress holds the file open,
    // so the open fails; a killed one's handle went with its process.
    const HANDLE file = ::CreateFileW((folder + found.cFileName).c_str(), DELETE, 0, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    ::CloseHandle(file);
    ++removed;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return removed;
}

void IgnoreFileSizeSignal() {}

Result<> WriteFileAtomically(const char* path, std::span<const FilePiece> pieces,
                             DiskFlush flush) {
  return Replace(path, pieces, flush);
}

}  // namespace marrowby::platform
