// The shared text helpers: the program's upper-casing rule, trimming, and
// numbers as text.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// Fills the upper-case table for 80h..A5h from the system's country case
// map `case_map` (the host's), where the host has one; otherwise the
// built-in contents stay.
void PrepareUpCaseTable(bool (*case_map)(uint8_t c, uint8_t& upper));

// a-z to A-Z; 80h..A5h through the country table; all others unchanged.
uint8_t UpCaseChar(uint8_t c);
ShortString UpCaseText(const ShortString& text);

// The toolkit's own casing rule (date library and calendar): a-z and the
// code page 437 letters u-umlaut, e-acute, a-umlaut, a-ring, c-cedilla, ae,
// o-umlaut and n-tilde; lower-casing is the exact inverse.
uint8_t ToolkitUpCase(uint8_t c);
uint8_t ToolkitLowCase(uint8_t c);

// Drops characters with codes 0..20h from both ends.
ShortString TrimBlanks(const ShortString& text);
// Drops trailing spaces (20h only).
ShortString TrimTrailingSpaces(const ShortString& text);
// The text after the first occurrence of `part`; empty when none.
ShortString TextAfter(const ShortString& part, const ShortString& text);

// A signed 32-bit number in decimal, no leading zeros or spaces.
ShortString LongToText(int32_t value);
// `text` right-aligned in `width` characters, filled on the left with
// `fill`; a longer text is kept whole.
ShortString PadLeft(const ShortString& text, int width, char fill = ' ');
// Decimal, or hexadecimal with a trailing "H"/"h" or a leading "0x"/"0X";
// trailing spaces dropped. False when the text is not such a number or it
// does not fit in 32 bits.
bool TextToLong(const ShortString& text, int32_t& value);
// The number the characters from..to-1 (0-based) of `text` write in `base`
// (10 or 16), negated when `negative`: the digit loop of every number
// reader. Hexadecimal takes the full 32-bit pattern, decimal must fit the
// signed range. False for no characters, one that is no digit of the base,
// or a number that does not fit.
bool DigitsToLong(const ShortString& text, int from, int to, int base, bool negative, int32_t& value);

// Deletes the seconds of a 12-hour time: "hh:mm:ss am" -> "hh:mm am".
ShortString DropSeconds(const ShortString& time);
