#pragma once
// The C runtime's wide-character rules (iswspace, wcstoul, wtoi) on char16_t:
// wchar_t is 32-bit here, and the records are UTF-16 whatever the host.
#include <cstddef>
#include <cstdint>

namespace marrowby {

// ASCII white space (tab, line feed, vertical tab, form feed, carriage
// return, space) and the Unicode space separators and line breaks, among
// them the ideographic space U+3000.
bool IsWSpace16(char16_t c);

// wcstoul with a 32-bit unsigned long: leading white space, an optional sign
// (a '-' negates the result modulo 2^32), for base 16 an optional "0x" or
// "0X", then digits up to the first character that is not one. Overflow
// gives 0xFFFFFFFF. Base 0 picks 16, 8 or 10 from the prefix as wcstoul
// does. *end, when given, receives the first character not used (the text
// itself when no digits were found). A null text gives 0.
std::uint32_t Wcstoul16(const char16_t* text, int base, const char16_t** end = nullptr);

// _wtoi: leading white space, an optional sign, decimal digits up to the
// first other character. Out-of-range values saturate at the 32-bit limits.
std::int32_t Wtoi16(const char16_t* text);

// Characters before the terminating NUL; 0 for null.
std::size_t Length16(const char16_t* text);

}  // namespace marrowby
