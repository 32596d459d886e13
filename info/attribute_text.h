#pragma once
// Attribute text and the byte-level helpers of the records' two byte forms.
//
// Attribute text is a run of entries key=value; (the records put one per
// line, ending each line with CR LF). A value may hold anything but ';',
// line breaks included; it is taken as it stands, without trimming.
#include <cstddef>
#include <cstdint>

namespace marrowby {

// Finds the entry for key and copies its value into dest, cut to
// destCapacity - 1 characters and NUL-terminated; *outLength (when given)
// gets the characters copied, 0 when the key is missing or its value empty.
//
// An occurrence of key counts only when it starts the text or follows the
// terminator or white space, and is followed by the separator or white
// space - so "config2=" is not "config", and "app x=y;" gives "y" for "app".
// Returns the position after the entry's terminator, the position where the
// search ended when nothing was found, the text itself for an empty key, or
// null for a null pointer, a zero capacity or a zero separator/terminator.
const char16_t* ReadAttribute(char16_t* dest, std::size_t destCapacity, std::int32_t* outLength,
                              const char16_t* text, const char16_t* key, char16_t separator,
                              char16_t terminator);

// Writes key, separator, the first valueLength characters of value (-1: all
// of it) and terminator, with no NUL. Nothing is written when the entry does
// not fit in room. Returns the characters written.
std::size_t WriteAttribute(char16_t* buffer, std::size_t room, const char16_t* key,
                           const char16_t* value, std::ptrdiff_t valueLength, char16_t separator,
                           char16_t terminator);

// One line of a record's text: the entry key=value; and CR LF, or CR LF
// alone when the entry does not fit with its line end, or nothing when not
// even the line end fits. Never writes past room.
std::size_t WriteAttributeLine(char16_t* buffer, std::size_t room, const char16_t* key,
                               const char16_t* value, std::ptrdiff_t valueLength);

// Eight upper-case hex digits ("%08X") and signed decimal ("%d") into out,
// NUL-terminated; out needs 9 and 12 units. Return the characters written.
std::size_t FormatHex8(char16_t* out, std::uint32_t value);
std::size_t FormatDecimal(char16_t* out, std::int32_t value);

// Byte-order mark of a block: 1 UTF-8, 4 UTF-32LE, 5 UTF-32BE, 2 UTF-16LE,
// 3 UTF-16BE, 0 none (tested in that order, so FF FE 00 00 is 4).
int DetectTextMark(const std::uint8_t* bytes, std::size_t count);

// CRC-16 family checksum: polynomial 0x8005 in right-shifting form, not
// bit-reversed, with the register inverted on entry and exit. "abc" -> 0x60EE.
std::uint16_t InfoChecksum(std::uint16_t seed, const std::uint8_t* bytes, std::size_t count);

// Keyed byte scrambling of a scrambled record's body; each pass chains every
// byte to its neighbours forwards and then backwards. False, and nothing
// changed, for null bytes, an empty block or zero passes.
bool ScrambleInfoBytes(std::uint8_t* bytes, std::size_t count, std::uint32_t key, unsigned passes);
bool UnscrambleInfoBytes(std::uint8_t* bytes, std::size_t count, std::uint32_t key,
                         unsigned passes);

// dest = url + "?ts=800" + a number from 0 to 32767 drawn after seeding the
// C library's generator with the current second, so two calls in the same
// second give the same suffix. False (dest untouched) for null pointers or
// when the result and its NUL do not fit in destCapacity.
bool AppendCacheBuster(const char16_t* url, char16_t* dest, std::size_t destCapacity);

}  // namespace marrowby
