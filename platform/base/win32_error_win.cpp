/*
 * Translates Windows error codes into errno values and into the system's own message text.
 * ErrnoFromWin32 groups related codes under one errno, with EIO for any code not listed.
 * ErrnoFromLastError applies it to the calling thread's last error. Win32Message asks
 * FormatMessageW for the text and converts it to UTF-8.
 */
#include "platform/base/win32_error.h"

#include <windows.h>

#include <cerrno>

#include "platform/base/utf.h"

namespace marrowby::platform {

// Several Windows codes share one errno: ERROR_FILE_NOT_FOUND and ERROR_BAD_NET_NAME both give
// ENOENT. ERROR_SUCCESS maps to 0, so a caller can tell no error from a failure.
int ErrnoFromWin32(unsigned long code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_MOD_NOT_FOUND:
    case ERROR_PROC_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_BAD_EXE_FORMAT:
      return ENOEXEC;
    default:
      return EIO;
  }
}

int ErrnoFromLastError() {
  errno = ErrnoFromWin32(::GetLastError());
  return errno;
}

std::string Win32Message(unsigned long code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is read as the address of a pointer,
  // hence the cast of &text. The system allocates that buffer, and LocalFree must release it.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr) {
    std::u16string_view wide(reinterpret_cast<const char16_t*>(text), length);
    // System messages end in a CR LF pair, so trailing CR, LF and spaces are cut before
    // conversion.
    while (!wide.empty() && (wide.back() == u'\r' || wide.back() == u'\n' || wide.back() == u' ')) {
      wide.remove_suffix(1);
    }
    message = Utf16ToUtf8(wide);
  }
  if (text != nullptr) ::LocalFree(text);
  // An unknown code, or text that converts to nothing, still yields words such as "Windows error
  // 1234".
  if (message.empty()) message = "Windows error " + std::to_string(code);
  return message;
}

}  // namespace marrowby::platform
