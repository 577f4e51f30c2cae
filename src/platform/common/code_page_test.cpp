/*
 * Checks the conversions between code page bytes, Unicode and UTF-8 for pages 437 and 866. Fixed
 * glyphs back up the round trip, which a table wrong in both directions alike would pass.
 */
#include "platform/common/code_page.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CodePage, EveryByteRoundTripsThroughUnicode) {
  for (uint16_t page : {437, 866}) {
    std::set<uint32_t> seen;
    // Byte 0 is left out: it shows as a blank, the character of 20h, so the insert below would
    // fail.
    for (int b = 1; b <= 0xFF; ++b) {
      const uint32_t c = CodePageToUnicode(page, static_cast<uint8_t>(b));
      EXPECT_TRUE(seen.insert(c).second) << page << " byte " << b << " shares its character";
      uint8_t back = 0;
      // 7Fh (the house) is typed as DEL, never as a character.
      if (b == 0x7F) continue;
      ASSERT_TRUE(UnicodeToCodePage(page, c, back)) << page << " byte " << b;
      EXPECT_EQ(back, b) << page;
    }
  }
}

TEST(CodePage, KnownGlyphs) {
  EXPECT_EQ(CodePageToUnicode(437, 0x00), 0x20u);
  EXPECT_EQ(CodePageToUnicode(437, 0x01), 0x263Au);
  EXPECT_EQ(CodePageToUnicode(437, 0x1F), 0x25BCu);
  EXPECT_EQ(CodePageToUnicode(437, 0x7F), 0x2302u);
  EXPECT_EQ(CodePageToUnicode(437, 0x81), 0xFCu);
  EXPECT_EQ(CodePageToUnicode(437, 0xC9), 0x2554u);
  EXPECT_EQ(CodePageToUnicode(437, 0xE1), 0xDFu);
  EXPECT_EQ(CodePageToUnicode(866, 0xAC), 0x043Cu);  // м
  EXPECT_EQ(CodePageToUnicode(866, 0xC9), 0x2554u);  // boxes as in 437
  EXPECT_EQ(CodePageToUnicode(866, 0xFC), 0x2116u);
  uint8_t b;
  EXPECT_FALSE(UnicodeToCodePage(437, 0x043C, b));
  EXPECT_FALSE(UnicodeToCodePage(866, 0xE9, b));
}

TEST(CodePage, Utf8Forms) {
  std::string s;
  // One character of each UTF-8 length, from one byte to four.
  for (uint32_t c : {0x41u, 0xE9u, 0x2554u, 0x1F600u}) AppendUtf8(s, c);
  EXPECT_EQ(s, "A\xc3\xa9\xe2\x95\x94\xf0\x9f\x98\x80");
}

TEST(CodePage, Utf8TextInTheCodePage) {
  struct Case {
    uint16_t page;
    const char* utf8;
    const char* expected;
  };
  const Case cases[] = {
      {437, "b\xc3\xa4r.txt", "b\x84r.txt"},           // ä
      {437, "\xd0\xbc.txt", "?.txt"},                  // м: not in 437
      {866, "\xd0\xbc.txt", "\xac.txt"},               // м in 866
      {866, "b\xc3\xa4r", "b?r"},                      // ä: not in 866
      {437, "a\nb\tc\x7f", "a?b?c?"},                 // controls
      {437, "a\xe2\x80\xa2" "b", "a?b"},              // the bell's glyph
      {437, "\xff\xc3(\xe2\x82", "??" "(??"},          // no UTF-8
      {437, "\xf0\x9f\x98\x80!", "?!"},                // one character, one '?'
  };
  // Broken input is replaced byte by byte: FFh, the lone C3h and both bytes of the cut E2h 82h
  // give a '?' each, while the '(' survives.
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCodePage(c.page, c.utf8), c.expected) << c.utf8;
}

}  // namespace
