#pragma once
// The four registry primitives over the SQLite store (registry_store.h).
// Every key is a path under the one root the store stands in for, segments
// separated by '\'. Keys and value names compare without regard to case
// (ASCII letters only; see docs/system-services.md); data is kept as the
// exact UTF-16LE bytes written, with no terminator added.
#include <cstdint>

namespace marrowby {

// Reads a text value into buffer (capacity counts char16_t). The buffer is
// zero-filled first, so a shorter value comes back terminated; a value of
// exactly capacity characters leaves no terminator. Capacity 0 or
// 0xFFFFFFFF fails without touching the store; a missing key leaves the
// buffer untouched.
bool RegReadText(const char16_t* subKey, const char16_t* valueName, char16_t* buffer,
                 std::uint32_t capacity);

// Stores the first length characters of text (-1: up to its NUL) as a text
// value, creating the key and its missing parents. One transaction.
bool RegWriteText(const char16_t* subKey, const char16_t* valueName, const char16_t* text,
                  int length = -1);

// True when the value was deleted or its key does not exist; a missing
// value in an existing key is a failure.
bool RegRemoveValue(const char16_t* subKey, const char16_t* valueName);

// Deletes a key with its values; refuses a key that has subkeys.
bool RegRemoveKey(const char16_t* subKey);

}  // namespace marrowby
