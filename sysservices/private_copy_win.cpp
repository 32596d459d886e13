/*
 * Makes a private copy of a file on Windows. It creates a new folder under GetTempPathW, named
 * from the tick count and the process id, and retries with other names when a name is taken.
 * CopyFileW then copies into it without overwriting. On failure the copy and the folder are
 * deleted.
 */
#include "sysservices/private_copy.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace marrowby {
namespace {

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

}  // namespace

bool CopyToPrivateFolder(const char16_t* source, std::u16string_view fileName,
                         char16_t* outTarget, std::size_t capacity) {
  if (source == nullptr || outTarget == nullptr || capacity == 0 || fileName.empty()) return false;
  std::fill(outTarget, outTarget + capacity, u'\0');
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  // A result above MAX_PATH is the size GetTempPathW would have needed, so the path did not fit.
  if (n == 0 || n > MAX_PATH) return false;
  const std::u16string base(reinterpret_cast<const char16_t*>(temp), n);  // ends with '\'
  // A folder that did not exist before: CreateDirectoryW fails on an
  // existing name, so a folder someone else made is never used.
  std::u16string folder;
  // The process id fills the high 32 bits and the tick count varies the low bits.
  const unsigned long long stamp = GetTickCount64() ^ (ULONGLONG(GetCurrentProcessId()) << 32);
  for (unsigned attempt = 0;; ++attempt) {
    // After 100 taken names it gives up.
    if (attempt == 100) return false;
    std::u16string name = u"marrowby-update-";
    // Hex digits come out low nibble first: v = 0x1A gives "a1". Each attempt adds a further 7919.
    for (unsigned long long v = stamp + attempt * 7919ull; v != 0; v >>= 4) {
      name.push_back(u"0123456789abcdef"[v & 0xF]);
    }
    folder = base + name;
    if (CreateDirectoryW(Wide(folder), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  const std::u16string target = folder + u"\\" + std::u16string(fileName);
  // The zero-filled outTarget keeps a terminator after copying, because the size must stay below
  // capacity.
  bool ok = target.size() < capacity &&
            CopyFileW(reinterpret_cast<const wchar_t*>(source), Wide(target), TRUE);
  if (ok) {
    target.copy(outTarget, target.size());
  } else {
    DeleteFileW(Wide(target));
    RemoveDirectoryW(Wide(folder));
  }
  return ok;
}

}  // namespace marrowby
