/*
 * Character case rules and number conversion for the program's texts. Two separate upper-casing
 * rules live here: UpCaseChar goes through a table that PrepareUpCaseTable can overwrite with the
 * host's case map, while the toolkit pair uses fixed letter pairs. Number reading runs from
 * TextToLong, which settles base and sign, into DigitsToLong, which does the range check.
 * Functions returning a text build a new one and leave their argument as it was.
 */
#include "text/text_helpers.h"

namespace {

constexpr uint8_t kFirstTableChar = 0x80;
constexpr int kTableSize = 0xA5 - 0x80 + 1;
static_assert(kTableSize == 38);

// The built-in upper-case table for 80h..A5h (code page 437).
constexpr uint8_t kBuiltInUpCase[kTableSize] = {
    0x80, 0x9A, 'E',  'A',  0x8E, 'A',  0x8F, 0x80,  // 80..87
    'E',  'E',  'E',  'I',  'I',  'I',  0x8E, 0x8F,  // 88..8F
    0x90, 0x92, 0x92, 'O',  0x99, 'O',  'U',  'U',   // 90..97
    'Y',  0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 98..9F
    'A',  'I',  'O',  'U',  0xA5, 0xA5,              // A0..A5
};

uint8_t up_case_table[kTableSize];
// Set once the table has contents, so that a character cased before PrepareUpCaseTable still finds
// the built-in ones.
bool table_ready = false;

void UseBuiltInTable() {
  for (int i = 0; i < kTableSize; ++i) up_case_table[i] = kBuiltInUpCase[i];
  table_ready = true;
}

// The two arrays pair up by index, so an entry added to one needs its partner at the same place in
// the other, and the loops below count 8 pairs.
constexpr uint8_t kToolkitLower[] = {0x81, 0x82, 0x84, 0x86, 0x87, 0x91, 0x94, 0xA4};
constexpr uint8_t kToolkitUpper[] = {0x9A, 0x90, 0x8E, 0x8F, 0x80, 0x92, 0x99, 0xA5};

// Gives -1 for a character that is no digit. It accepts A to F for any base, so the caller must
// still compare the result with its base.
int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The built-in contents go in first, so when case_map fails, the entries from that character on
// keep them; those already mapped stay mapped.
void PrepareUpCaseTable(bool (*case_map)(uint8_t c, uint8_t& upper)) {
  UseBuiltInTable();
  for (int i = 0; i < kTableSize; ++i) {
    uint8_t mapped = 0;
    if (!case_map(static_cast<uint8_t>(kFirstTableChar + i), mapped)) return;
    up_case_table[i] = mapped;
  }
}

uint8_t UpCaseChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  if (c >= kFirstTableChar && c < kFirstTableChar + kTableSize) {
    if (!table_ready) UseBuiltInTable();
    return up_case_table[c - kFirstTableChar];
  }
  return c;
}

ShortString UpCaseText(const ShortString& original) {
  ShortString text = original;
  for (int i = 0; i < text.Length(); ++i) text[i] = UpCaseChar(text[i]);
  return text;
}

uint8_t ToolkitUpCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  for (int i = 0; i < 8; ++i) {
    if (kToolkitLower[i] == c) return kToolkitUpper[i];
  }
  return c;
}

uint8_t ToolkitLowCase(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 'a');
  for (int i = 0; i < 8; ++i) {
    if (kToolkitUpper[i] == c) return kToolkitLower[i];
  }
  return c;
}

ShortString TrimBlanks(const ShortString& text) {
  int first = 1;
  int last = text.Length();
  while (first <= last && text.Char(first) <= ' ') ++first;
  while (last >= first && text.Char(last) <= ' ') --last;
  // For a text of blanks alone, first ends one past last, and the count is 0.
  return text.Copy(first, last - first + 1);
}

ShortString TrimTrailingSpaces(const ShortString& original) {
  ShortString text = original;
  int length = text.Length();
  while (length > 0 && text[length - 1] == ' ') --length;
  text.SetLength(length);
  return text;
}

ShortString TextAfter(const ShortString& part, const ShortString& text) {
  const int at = text.Pos(part);
  if (at == 0) return ShortString();
  return text.Copy(at + part.Length(), ShortString::kCapacity);
}

ShortString LongToText(int32_t value) {
  // Work on the magnitude as unsigned so that the most negative number
  // has a magnitude too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char digits[12];
  int count = 0;
  do {
    // Digits come out lowest first, 120 as 0, 2, 1, and are appended in reverse below. The do loop
    // runs once even for 0, which gives "0".
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortString result;
  if (value < 0) result += '-';
  while (count > 0) result += digits[--count];
  return result;
}

ShortString PadLeft(const ShortString& text, int width, char fill) {
  ShortString result;
  for (int i = text.Length(); i < width; ++i) result += fill;
  result += text;
  return result;
}

bool TextToLong(const ShortString& original, int32_t& value) {
  ShortString text = original;
  text = TrimTrailingSpaces(text);
  int base = 10;
  const uint8_t last = text.Last();
  // The suffix is tested before the prefix, so "0x10h" loses only its h and then fails on the x. A
  // lone "h" is not taken as a suffix.
  if (text.Length() > 1 && (last == 'H' || last == 'h')) {
    base = 16;
    text.SetLength(text.Length() - 1);
  } else if (text.Length() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.Delete(1, 2);
  }
  int i = 0;
  bool negative = false;
  // Only decimal takes a sign; "-10h" fails at the minus.
  if (base == 10 && i < text.Length() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  return DigitsToLong(text, i, text.Length(), base, negative, value);
}

bool DigitsToLong(const ShortString& text, int from, int to, int base, bool negative, int32_t& value) {
  if (from >= to) return false;
  // Hexadecimal takes the full 32-bit pattern ("FFFFFFFFh" is -1), as the
  // run-time library read it; decimal must fit the signed range.
  const uint32_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  uint32_t magnitude = 0;
  for (int i = from; i < to; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return false;
    // Tests before multiplying, so magnitude cannot wrap. For "2147483648" the last step compares
    // 214748364 with (2147483647 - 8) / 10 = 214748363 and fails; with a minus the limit is one
    // higher and it passes.
    if (magnitude > (limit - static_cast<uint32_t>(digit)) / static_cast<uint32_t>(base)) return false;
    magnitude = magnitude * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return true;
}

ShortString DropSeconds(const ShortString& original) {
  ShortString time = original;
  // Removes characters 6 to 8 by position, so the hour must have two digits.
  time.Delete(6, 3);
  return time;
}
