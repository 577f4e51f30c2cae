/*
 * Translates between Unicode and the single-byte character sets a terminal may use.
 * CharsetOfCodeset picks the set from a codeset name, and the two conversions then take that set.
 * Only the byte-to-Unicode direction has tables; the other searches through it, so a change to a
 * table serves both.
 */
#include "platform/common/terminal_charsets.h"

namespace {

// 80h-FFh of KOI8-R: lines, corners and blocks, then the Cyrillic letters
// in the order of their Latin sound-alikes.
constexpr uint16_t kKoi8R[128] = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524,
    0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590,
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556,
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9,
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};

// Where ISO-8859-15 differs from Latin-1.
struct Changed {
  uint8_t byte;
  uint16_t character;
};
constexpr Changed kLatin9Changes[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
                                      {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};

// `name` without case, '-' and '_' equals `plain` (upper case, neither).
bool Spelled(const char* name, const char* plain) {
  // Separators advance `name` alone. The end must be reached in both strings together, so
  // "iso_8859-1" equals "ISO88591" but "ISO-8859-15" does not: its last 5 meets the end of
  // `plain`.
  for (;; ++name) {
    char c = *name;
    if (c == '-' || c == '_') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != *plain) return false;
    if (c == '\0') return true;
    ++plain;
  }
}

bool SpelledAny(const char* name, const char* const* spellings) {
  // Each list must end in nullptr, as its length is not passed.
  for (; *spellings != nullptr; ++spellings) {
    if (Spelled(name, *spellings)) return true;
  }
  return false;
}

constexpr const char* kUtf8Names[] = {"UTF8", nullptr};
constexpr const char* kLatin1Names[] = {"ISO88591", "ISO885911987", "LATIN1", "L1", "IBM819", "CP819", nullptr};
constexpr const char* kLatin9Names[] = {"ISO885915", "LATIN9", "LATIN0", nullptr};
constexpr const char* kKoi8RNames[] = {"KOI8R", nullptr};

}  // namespace

TerminalCharset CharsetOfCodeset(const char* codeset) {
  if (codeset == nullptr) return TerminalCharset::kAscii;
  if (SpelledAny(codeset, kUtf8Names)) return TerminalCharset::kUtf8;
  if (SpelledAny(codeset, kLatin1Names)) return TerminalCharset::kLatin1;
  if (SpelledAny(codeset, kLatin9Names)) return TerminalCharset::kLatin9;
  if (SpelledAny(codeset, kKoi8RNames)) return TerminalCharset::kKoi8R;
  // An unknown name is treated like a null one: only printable ASCII can then be converted.
  return TerminalCharset::kAscii;
}

uint32_t CharsetToUnicode(TerminalCharset set, uint8_t byte) {
  // 0 means that this function has no character for the byte; ASCII bytes get it too, whatever the
  // set.
  if (byte < 0x80) return 0;
  switch (set) {
    case TerminalCharset::kKoi8R:
      return kKoi8R[byte - 0x80];
    case TerminalCharset::kLatin9:
      for (const Changed& changed : kLatin9Changes) {
        if (changed.byte == byte) return changed.character;
      }
      // A byte not in the list is as in Latin-1: A4h has returned 20ACh above, A5h goes on and
      // gives 00A5h.
      [[fallthrough]];
    case TerminalCharset::kLatin1:
      return byte >= 0xA0 ? byte : 0;  // 80h-9Fh are the C1 controls
    case TerminalCharset::kUtf8:
    case TerminalCharset::kAscii:
      break;
  }
  return 0;
}

bool UnicodeToCharset(TerminalCharset set, uint32_t character, uint8_t& byte) {
  if (character >= 0x20 && character < 0x7F) {
    byte = static_cast<uint8_t>(character);
    return true;
  }
  // Beyond ASCII, UTF-8 needs more than one byte and ASCII has nothing. On false, `byte` is left
  // as it was.
  if (set == TerminalCharset::kUtf8 || set == TerminalCharset::kAscii) return false;
  // The counter is an int because a uint8_t would wrap from FFh to 0 and the loop would not end.
  // In KOI8-R, 0410h is found at E1h, entry 97 of the table.
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (CharsetToUnicode(set, static_cast<uint8_t>(b)) == character) {
      byte = static_cast<uint8_t>(b);
      return true;
    }
  }
  return false;
}
