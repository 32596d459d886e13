#include "platform/base/whole_file.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/base/wide_path.h"
#include "platform/base/win32_error.h"

namespace marrowby::platform {
namespace {

class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The same words as on POSIX for the same cause ("No such file or directory").
Failure FromLastError() { return Failure{std::strerror(ErrnoFromLastError())}; }

Result<std::vector<std::uint8_t>> ReadAll(HANDLE handle, const WholeFileOptions& options) {
  std::vector<std::uint8_t> bytes;
  bool checked = !options.checkHead;
  std::uint8_t piece[65536];
  for (;;) {
    const std::size_t want = checked ? sizeof piece : options.headSize - bytes.size();
    DWORD got = 0;
    if (!::ReadFile(handle, piece, DWORD(want), &got, nullptr)) {
      // The writing end of a pipe closed: its end, as on POSIX.
      if (::GetLastError() != ERROR_BROKEN_PIPE) return FromLastError();
      got = 0;
    }
    if (std::size_t(got) > options.limit - bytes.size()) return Failure{options.tooLarge};
    bytes.insert(bytes.end(), piece, piece + got);
    if (!checked && (got == 0 || bytes.size() >= options.headSize)) {
      checked = true;
      if (Result<> head = options.checkHead(bytes); !head) return Failure{head.reason()};
    }
    if (got == 0) return bytes;
  }
}

}  // namespace

Result<std::vector<std::uint8_t>> ReadWholeFile(std::string_view path,
                                                const WholeFileOptions& options) {
  // Shared for writing and deleting too, as a POSIX reader would not stop a
  // writer; FILE_FLAG_BACKUP_SEMANTICS opens a folder, so that it is named as one.
  const OwnedHandle file(::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return FromLastError();
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(file.get(), &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Failure{std::strerror(EISDIR)};
  }
  if (options.regularFileOnly && ::GetFileType(file.get()) != FILE_TYPE_DISK) {
    return Failure{std::strerror(EINVAL)};  // a pipe or a device (CON, NUL): never waited on
  }
  return ReadAll(file.get(), options);
}

Result<std::vector<std::uint8_t>> ReadStandardInput(const WholeFileOptions& options) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return std::vector<std::uint8_t>{};
  return ReadAll(input, options);
}

}  // namespace marrowby::platform
