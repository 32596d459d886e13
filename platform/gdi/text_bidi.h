#pragma once
// The order in which a line's characters are shown: the Unicode
// Bidirectional Algorithm (UAX #9) for a single-line paragraph, as the
// platform's text drawing applies it to a left-aligned line. The paragraph
// takes the direction of its first strong character (left to right when it
// has none); every character gets an embedding level, odd for right to
// left; the line is shown by reversing, from the highest level down to the
// lowest odd one, every stretch at that level or higher (rule L2).
// Characters of a right-to-left stretch are shaped right to left, so a
// bracket there is mirrored by the shaper (rule L4).
//
// The levels come from FriBidi, loaded only for a line that holds a
// character that can run right to left (a letter, digit or mark of the
// Hebrew, Arabic and other right-to-left blocks, or a right-to-left mark,
// embedding, override or isolate): a line without one is wholly left to
// right whatever the algorithm, so it is drawn as stored and never loads
// the library.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace marrowby::platform::gdi {

// False when the line is left to right throughout, decided without FriBidi.
bool MayRunRightToLeft(std::u16string_view line);

// The embedding level of each UTF-16 unit of the line (both units of a
// surrogate pair get their character's). Empty when the line is left to
// right throughout, or when FriBidi cannot be loaded or fails.
std::vector<std::uint8_t> BidiLevels(std::u16string_view line);

// True when the line's first strong character is right to left (rule P2):
// the line is then read from its right end.
bool IsRightToLeftParagraph(std::u16string_view line);

// Rule L2 over items with these levels: the indices of the items from the
// leftmost to the rightmost.
std::vector<std::size_t> VisualOrder(std::span<const std::uint8_t> levels);

// The character's mirror image (rule L4: '(' for ')', '«' for '»'), or the
// character itself; for right-to-left text placed without the shaper.
char32_t Mirrored(char32_t character);

}  // namespace marrowby::platform::gdi
