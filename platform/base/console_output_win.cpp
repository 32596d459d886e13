/*
 * Whether the descriptor is a console is settled once, at construction, and other streams go to
 * WriteAll. On a console each Write puts the held-back bytes first, keeps a cut trailing UTF-8
 * sequence in pending_, and sends the rest as UTF-16 slices.
 */
#include "platform/base/console_output.h"

#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/utf.h"
#include "platform/base/win32_error.h"

namespace marrowby::platform {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// WriteConsoleW may take fewer characters than asked, and large blocks fail
// on older consoles: slices of 8K units, each written whole.
bool WriteConsoleText(HANDLE console, std::u16string_view text) {
  constexpr std::size_t kSlice = 8192;
  while (!text.empty()) {
    std::size_t count = std::min(text.size(), kSlice);
    // Never part a surrogate pair between two calls.
    if (count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
    DWORD written = 0;
    if (!::WriteConsoleW(console, text.data(), DWORD(count), &written, nullptr)) {
      ErrnoFromLastError();
      return false;
    }
    // A call that takes nothing would loop forever, so it is reported as EIO.
    if (written == 0) {
      errno = EIO;
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

ConsoleOutput::ConsoleOutput(int fd) : fd_(fd), console_(IsConsoleHandle(HandleOf(fd))) {}

bool ConsoleOutput::Write(std::span<const FilePiece> pieces) {
  if (!console_) return WriteAll(fd_, pieces);
  std::string text = std::move(pending_);
  // A moved-from string is valid but unspecified, so it is emptied before reuse.
  pending_.clear();
  for (const FilePiece& piece : pieces) text.append(static_cast<const char*>(piece.data), piece.size);
  const std::size_t whole = WholeUtf8Length(text);
  pending_.assign(text, whole, std::string::npos);
  text.resize(whole);
  return WriteConsoleText(HandleOf(fd_), Utf8ToUtf16(text));
}

}  // namespace marrowby::platform
