// The character sets a terminal may show other than UTF-8, as tables of
// the program's own, like its code pages: no converter library and none
// of its modules is needed at run time, so the program shows the same
// everywhere (a static build, a container without them).
#pragma once

#include <cstdint>

enum class TerminalCharset : uint8_t {
  kUtf8,
  kAscii,
  kLatin1,   // ISO-8859-1
  kLatin9,   // ISO-8859-15: Latin-1 with the euro sign and seven letters
  kKoi8R,
};

// The set a locale's codeset names (nl_langinfo's answer, or the part of
// a locale name after the dot), spelled in any of the usual ways. ASCII
// for an empty name and for a set the program has no table of: every
// terminal's set shows ASCII as ASCII.
TerminalCharset CharsetOfCodeset(const char* codeset);
// The byte that shows `character` in `set`, a printable one; false when
// the set has none (in UTF-8 every character is more than one byte).
bool UnicodeToCharset(TerminalCharset set, uint32_t character, uint8_t& byte);
// The character the byte 80h-FFh shows in a single-byte set; 0 for none
// (a control character, or a set without such bytes).
uint32_t CharsetToUnicode(TerminalCharset set, uint8_t byte);
