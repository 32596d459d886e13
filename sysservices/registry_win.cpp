// The four primitives on the system's registry, under HKEY_LOCAL_MACHINE,
// exactly as the client framework expects them: KEY_READ to read,
// KEY_ALL_ACCESS to write and delete values, REG_SZ without a terminator,
// no registry-view flag. A refusal is recorded with the system's reason
// (registry_store.h), since writing under HKEY_LOCAL_MACHINE needs an
// elevated process.
#include "sysservices/registry.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/base/utf.h"
#include "sysservices/registry_store.h"

namespace marrowby {
namespace {

// Windows' wchar_t is one 16-bit UTF-16 unit, like char16_t, so the text goes to the W functions
// as it stands, with no conversion.
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Owns one opened key and closes it when the scope ends, so every early return in the primitives
// below closes what was opened; Out() is handed to the open or create call that fills it.
class KeyHandle {
 public:
  KeyHandle() = default;
  ~KeyHandle() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The message is kept in UTF-8, so the sub-key is converted before it is recorded.
void Note(const char* doing, const char16_t* subKey, LSTATUS status) {
  registry_detail::NoteRegistryFailure(doing, platform::Utf16ToUtf8(subKey),
                                       static_cast<unsigned long>(status));
}

}  // namespace

bool RegReadText(const char16_t* subKey, const char16_t* valueName, char16_t* buffer,
                 std::uint32_t capacity) {
  if (subKey == nullptr || valueName == nullptr || buffer == nullptr) return false;
  // The byte size must fit the query's 32-bit count as well.
  if (capacity == 0 || capacity > 0x7FFFFFFFu) return false;
  KeyHandle key;
  const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(subKey), 0, KEY_READ, key.Out());
  if (opened != ERROR_SUCCESS) {
    // A missing key is plain absence: it returns false without recording a reason.
    if (opened != ERROR_FILE_NOT_FOUND) Note("read", subKey, opened);
    return false;
  }
  // Values are stored without a terminator, so the zeroed buffer supplies one whenever the value
  // is shorter than the buffer.
  std::fill(buffer, buffer + capacity, u'\0');
  // The count is in bytes, two per unit: capacity 8 gives 16, and the 0x7FFFFFFF cap keeps this at
  // most 0xFFFFFFFE.
  DWORD bytes = capacity * 2;
  const LSTATUS read = RegQueryValueExW(key.Get(), Wide(valueName), nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(buffer), &bytes);
  if (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND) Note("read", subKey, read);
  return read == ERROR_SUCCESS;
}

bool RegWriteText(const char16_t* subKey, const char16_t* valueName, const char16_t* text,
                  int length) {
  if (subKey == nullptr || valueName == nullptr || text == nullptr) return false;
  if (length < -1) return false;
  // The key is opened first and created only when that fails, so an existing key is reused and
  // only a failed creation is recorded.
  KeyHandle key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(subKey), 0, KEY_ALL_ACCESS, key.Out()) !=
      ERROR_SUCCESS) {
    const LSTATUS created =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(subKey), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
    if (created != ERROR_SUCCESS) {
      Note("write", subKey, created);
      return false;
    }
  }
  // A length of -1 measures the terminated text; otherwise exactly length units are stored, e.g. 3
  // units become 6 bytes, no terminator.
  const std::size_t count =
      length == -1 ? std::char_traits<char16_t>::length(text) : std::size_t(length);
  // This keeps count * 2 at most 0x7FFFFFFE, so the byte size fits the DWORD cast.
  if (count > 0x7FFFFFFFu / 2) return false;
  const LSTATUS stored = RegSetValueExW(key.Get(), Wide(valueName), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(text), DWORD(count * 2));
  if (stored != ERROR_SUCCESS) Note("write", subKey, stored);
  return stored == ERROR_SUCCESS;
}

bool RegRemoveValue(const char16_t* subKey, const char16_t* valueName) {
  if (subKey == nullptr || valueName == nullptr) return false;
  KeyHandle key;
  // A key that cannot be opened holds nothing to delete.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(subKey), 0, KEY_ALL_ACCESS, key.Out()) !=
      ERROR_SUCCESS) {
    return true;
  }
  const LSTATUS removed = RegDeleteValueW(key.Get(), Wide(valueName));
  if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) {
    Note("delete a value of", subKey, removed);
  }
  // A value that was already absent gives false, though nothing is recorded for it.
  return removed == ERROR_SUCCESS;
}

bool RegRemoveKey(const char16_t* subKey) {
  if (subKey == nullptr) return false;
  // RegDeleteKeyW deletes only a key without sub-keys; a refusal is recorded, while a missing key
  // only returns false.
  const LSTATUS removed = RegDeleteKeyW(HKEY_LOCAL_MACHINE, Wide(subKey));
  if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) {
    Note("delete", subKey, removed);
  }
  return removed == ERROR_SUCCESS;
}

}  // namespace marrowby
