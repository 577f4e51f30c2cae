/*
 * Checks the text class and the helpers by their results at the edges: full capacity, positions
 * outside the text, table limits and the ends of the 32-bit range. StdText turns results into
 * standard strings for comparison. The tests build their own texts, but the upper-case table
 * behind UpCaseChar is shared by the whole process.
 */
#include "text/text_helpers.h"
#include "support/short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShortString, CutsAtItsCapacityAndNeverOverflows) {
  ShortString s = ShortString::Repeat('a', 300);
  EXPECT_EQ(s.Length(), 255);
  s += "more";
  s += 'x';
  EXPECT_EQ(s.Length(), 255);
  // Inserting into a full text pushes five of the 'a' characters off the end.
  s.Insert("front", 1);
  EXPECT_EQ(s.Length(), 255);
  EXPECT_EQ(StdText(s.Copy(1, 5)), "front");
}

TEST(ShortString, PascalStyleOperationsCountFromOne) {
  ShortString s("RA/RA.LOG");
  EXPECT_EQ(s.Pos('/'), 3);
  EXPECT_EQ(s.Pos("LOG"), 7);
  EXPECT_EQ(s.Pos("XYZ"), 0);
  EXPECT_EQ(StdText(s.Copy(1, 2)), "RA");
  // Only two characters remain from position 8 of 9, so the count of 10 is cut to 2.
  EXPECT_EQ(StdText(s.Copy(8, 10)), "OG");
  EXPECT_EQ(StdText(s.Copy(20, 1)), "");
  EXPECT_EQ(s.Char(0), 0);
  EXPECT_EQ(s.Char(10), 0);
  s.Delete(1, 3);
  EXPECT_EQ(StdText(s), "RA.LOG");
  s.Delete(5, 100);
  EXPECT_EQ(StdText(s), "RA.L");
}

TEST(UpCase, LettersAndTheCountryTable) {
  EXPECT_EQ(StdText(UpCaseText("showCfg z")), "SHOWCFG Z");
  // Expected values are those of the built-in table; a different map loaded earlier in the same
  // process would change them. A6h lies just past the table and '{' just past 'z', so both must
  // stay as they are.
  struct Case {
    uint8_t from, to;
  } cases[] = {{0x81, 0x9A}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99},
               {0xA4, 0xA5}, {0x82, 'E'},  {0x8A, 'E'},  {0x83, 'A'},  {0xA0, 'A'},  {0x8D, 'I'},
               {0xA1, 'I'},  {0x95, 'O'},  {0xA2, 'O'},  {0x97, 'U'},  {0xA3, 'U'},  {0x98, 'Y'},
               {0x80, 0x80}, {0x9B, 0x9B}, {0xA5, 0xA5}, {0xA6, 0xA6}, {0xE1, 0xE1}, {'{', '{'}};
  for (const Case& c : cases) EXPECT_EQ(UpCaseChar(c.from), c.to) << std::hex << int(c.from);
}

TEST(ToolkitCase, LowerIsTheExactInverseOfUpper) {
  for (int c = 0; c < 256; ++c) {
    const uint8_t up = ToolkitUpCase(static_cast<uint8_t>(c));
    // Only characters that upper-casing changes have a lower form to return to.
    if (up != c) {
      EXPECT_EQ(ToolkitLowCase(up), c);
    }
  }
  // Here 82h becomes 90h, whereas UpCaseChar gives 'E': the two casing rules must stay separate.
  EXPECT_EQ(ToolkitUpCase(0x82), 0x90);
  EXPECT_EQ(ToolkitUpCase(0x83), 0x83);
}

TEST(Trim, BlanksAndControlsFromBothEndsSpacesOnlyFromTheEnd) {
  EXPECT_EQ(StdText(TrimBlanks(ShortString("\t  a b \x01\x20"))), "a b");
  EXPECT_EQ(StdText(TrimBlanks("   ")), "");
  EXPECT_EQ(StdText(TrimTrailingSpaces("x\t  ")), "x\t");
  EXPECT_EQ(StdText(TextAfter("=", "COUNTRY= 5=6")), " 5=6");
  EXPECT_EQ(StdText(TextAfter("=", "COUNTRY")), "");
}

TEST(Numbers, LongToText) {
  EXPECT_EQ(StdText(LongToText(0)), "0");
  EXPECT_EQ(StdText(LongToText(2450105)), "2450105");
  EXPECT_EQ(StdText(LongToText(-42)), "-42");
  // This value has no positive counterpart in 32 signed bits.
  EXPECT_EQ(StdText(LongToText(INT32_MIN)), "-2147483648");
}

TEST(Numbers, TextToLong) {
  // The value column is compared only where ok is true. 2562B9h is 2450105, so the decimal and
  // hexadecimal spellings must agree.
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"2450105", true, 2450105}, {"2562B9H", true, 2450105}, {"2562b9h", true, 2450105},
      {"0x2562B9", true, 2450105}, {"0X2562b9", true, 2450105}, {"-5", true, -5},
      {"+7", true, 7},            {"12  ", true, 12},          {"H", false, 0},
      {"0x", false, 0},            {"", false, 0},              {"12a", false, 0},
      {"1 2", false, 0},           {"2147483647", true, INT32_MAX}, {"2147483648", false, 0},
      {"-2147483648", true, INT32_MIN}, {"FFFFFFFFh", true, -1}, {"100000000h", false, 0},
      {"-", false, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(TextToLong(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(Times, DropSeconds) {
  EXPECT_EQ(StdText(DropSeconds("09:41:07 am")), "09:41 am");
  // The suffix is not inspected, so "m." survives like "am".
  EXPECT_EQ(StdText(DropSeconds("12:00:00 m.")), "12:00 m.");
}

}  // namespace
