/*
 * Checks the character set tables from three sides: codeset names to sets, chosen characters to
 * bytes, and each high byte to its character and back. The first two tests walk tables of cases,
 * where a failure prints the name or the set and character at fault; the third needs no expected
 * characters, as the two conversions check each other.
 */
#include "platform/common/terminal_charsets.h"

#include <gtest/gtest.h>

namespace {

// The last two names differ from a known one only at the end: "ISO-8859-10" begins with
// "ISO-8859-1", so a match by prefix would wrongly give Latin-1.
TEST(TerminalCharsets, CodesetNamesInTheirUsualSpellings) {
  const struct {
    const char* name;
    TerminalCharset set;
  } cases[] = {
      {"UTF-8", TerminalCharset::kUtf8},           {"utf8", TerminalCharset::kUtf8},
      {"ISO-8859-1", TerminalCharset::kLatin1},    {"iso88591", TerminalCharset::kLatin1},
      {"ISO_8859-1", TerminalCharset::kLatin1},    {"latin1", TerminalCharset::kLatin1},
      {"ISO-8859-15", TerminalCharset::kLatin9},   {"KOI8-R", TerminalCharset::kKoi8R},
      {"koi8r", TerminalCharset::kKoi8R},          {"ANSI_X3.4-1968", TerminalCharset::kAscii},
      {"", TerminalCharset::kAscii},               {"EUC-JP", TerminalCharset::kAscii},
      {"KOI8-U", TerminalCharset::kAscii},         {"ISO-8859-10", TerminalCharset::kAscii},
  };
  for (const auto& c : cases) EXPECT_EQ(CharsetOfCodeset(c.name), c.set) << c.name;
  EXPECT_EQ(CharsetOfCodeset(nullptr), TerminalCharset::kAscii);
}

// Latin-9 shows the euro sign at A4h, so U+00A4, which Latin-1 has there, must find no byte.
TEST(TerminalCharsets, KnownBytes) {
  const struct {
    TerminalCharset set;
    uint32_t character;
    int byte;  // -1: none
  } cases[] = {
      {TerminalCharset::kLatin1, 0xE9, 0xE9},    {TerminalCharset::kLatin1, 0xA0, 0xA0},
      {TerminalCharset::kLatin1, 0x85, -1},      {TerminalCharset::kLatin1, 0x2500, -1},
      {TerminalCharset::kLatin1, 0x20AC, -1},    {TerminalCharset::kLatin9, 0x20AC, 0xA4},
      {TerminalCharset::kLatin9, 0xA4, -1},      {TerminalCharset::kLatin9, 0xE9, 0xE9},
      {TerminalCharset::kKoi8R, 0x2500, 0x80},   {TerminalCharset::kKoi8R, 0x2554, 0xA5},
      {TerminalCharset::kKoi8R, 0x2518, 0x85},   {TerminalCharset::kKoi8R, 0x043C, 0xCD},
      {TerminalCharset::kKoi8R, 0x0401, 0xB3},   {TerminalCharset::kKoi8R, 0x042A, 0xFF},
      {TerminalCharset::kKoi8R, 0xE9, -1},       {TerminalCharset::kAscii, 0xE9, -1},
      {TerminalCharset::kAscii, 'A', 'A'},       {TerminalCharset::kUtf8, 0xE9, -1},
      {TerminalCharset::kLatin1, 0x7F, -1},      {TerminalCharset::kKoi8R, 0x1B, -1},
  };
  for (const auto& c : cases) {
    uint8_t byte = 0;
    const bool found = UnicodeToCharset(c.set, c.character, byte);
    // The byte widens to int, 0 to 255, so -1 can't be mistaken for one.
    EXPECT_EQ(found ? byte : -1, c.byte) << static_cast<int>(c.set) << " U+" << std::hex << c.character;
  }
}

TEST(TerminalCharsets, EveryHighByteRoundTrips) {
  for (const TerminalCharset set : {TerminalCharset::kLatin1, TerminalCharset::kLatin9, TerminalCharset::kKoi8R}) {
    int shown = 0;
    // An int counter, since a uint8_t would wrap from FFh to 0 and never end the loop.
    for (int b = 0x80; b <= 0xFF; ++b) {
      const uint32_t character = CharsetToUnicode(set, static_cast<uint8_t>(b));
      if (character == 0) continue;
      ++shown;
      uint8_t back = 0;
      ASSERT_TRUE(UnicodeToCharset(set, character, back)) << b;
      // Also fails when two bytes give the same character, as only one of them can come back.
      EXPECT_EQ(back, b) << static_cast<int>(set);
    }
    // Keeps the skip above from hiding lost entries: KOI8-R fills all 128 places, the Latin sets
    // leave out the 32 controls 80h-9Fh, 128 - 32 = 96.
    EXPECT_EQ(shown, set == TerminalCharset::kKoi8R ? 128 : 96) << static_cast<int>(set);
  }
}

}  // namespace
