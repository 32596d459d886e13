/*
 * Writes each piece in turn to the OS handle behind a C runtime descriptor, calling WriteFile
 * until that piece is fully taken; the one-block form wraps a single piece.
 */
#include "platform/base/write_all.h"

#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/base/win32_error.h"

namespace marrowby::platform {
namespace {

// WriteFile takes a DWORD count; larger pieces go in slices.
constexpr std::size_t kMaxSlice = std::size_t(1) << 30;

}  // namespace

bool WriteAll(int fd, std::span<const FilePiece> pieces) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  for (const FilePiece& piece : pieces) {
    const auto* bytes = static_cast<const std::uint8_t*>(piece.data);
    std::size_t left = piece.size;
    while (left > 0) {
      DWORD written = 0;
      // Each call asks for at most 1 GiB, which fits a DWORD, so a 3 GiB piece needs at least
      // three calls.
      if (!::WriteFile(handle, bytes, DWORD(std::min(left, kMaxSlice)), &written, nullptr)) {
        ErrnoFromLastError();
        return false;
      }
      // Success with nothing written would loop forever, hence EIO.
      if (written == 0) {
        errno = EIO;
        return false;
      }
      bytes += written;
      left -= written;
    }
  }
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const FilePiece piece{data, size};
  return WriteAll(fd, std::span(&piece, 1));
}

}  // namespace marrowby::platform
