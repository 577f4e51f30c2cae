// xterm's keys as the PC BIOS reported them: scan codes for the extended
// keys (with their Shift, Ctrl and Alt forms), characters of the active
// code page for text.
#include "platform/common/key_decoder.h"

#include "platform/common/code_page.h"
#include "platform/video.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kEnterScan = 0x1C;
constexpr uint8_t kEscScan = 0x01;
constexpr uint8_t kBackspaceScan = 0x0E;
constexpr uint8_t kTabScan = 0x0F;
constexpr uint8_t kAltTabScan = 0xA5;
constexpr uint8_t kSpaceScan = 0x39;
// xterm's modifier parameter is 1 + these bits; Meta counts as Alt.
constexpr int kXtermShift = 1;
constexpr int kXtermAlt = 2;
constexpr int kXtermCtrl = 4;
constexpr int kXtermMeta = 8;
// The first number of an SGR mouse report: the button in the low two
// bits (3: none), the modifiers, motion and the wheel.
constexpr int kSgrButton = 3;
constexpr int kSgrLeft = 0;
constexpr int kSgrMiddle = 1;
constexpr int kSgrRight = 2;
constexpr int kSgrShift = 4;
constexpr int kSgrMeta = 8;
constexpr int kSgrCtrl = 16;
constexpr int kSgrMotion = 32;
constexpr int kSgrWheel = 64;
// Longer sequences are no key of any terminal: they are dropped.
constexpr size_t kLongestSequence = 32;

// The scan codes of one extended key, plain and with each modifier.
struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};

constexpr ScanCodes kUp = {0x48, 0x48, 0x8D, 0x98};
constexpr ScanCodes kDown = {0x50, 0x50, 0x91, 0xA0};
constexpr ScanCodes kRight = {0x4D, 0x4D, 0x74, 0x9D};
constexpr ScanCodes kLeft = {0x4B, 0x4B, 0x73, 0x9B};
constexpr ScanCodes kHome = {0x47, 0x47, 0x77, 0x97};
constexpr ScanCodes kEnd = {0x4F, 0x4F, 0x75, 0x9F};
constexpr ScanCodes kPageUp = {0x49, 0x49, 0x84, 0x99};
constexpr ScanCodes kPageDown = {0x51, 0x51, 0x76, 0xA1};
constexpr ScanCodes kInsert = {0x52, 0x52, 0x92, 0xA2};
constexpr ScanCodes kDelete = {0x53, 0x53, 0x93, 0xA3};
constexpr ScanCodes kFunctionKeys[12] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
};

DecodedInput Key(size_t length, uint8_t scan_code, uint8_t character, uint8_t shift_state = 0) {
  DecodedInput d{};
  d.status = DecodeStatus::kEvent;
  d.length = length;
  d.event.kind = host::InputKind::kKey;
  d.event.scan_code = scan_code;
  d.event.character = character;
  d.shift_state = shift_state;
  return d;
}

DecodedInput Ignored(size_t length) {
  DecodedInput d{};
  d.status = DecodeStatus::kIgnored;
  d.length = length;
  return d;
}

DecodedInput Incomplete() {
  DecodedInput d{};
  d.status = DecodeStatus::kIncomplete;
  return d;
}

// The BIOS shift state of xterm's modifier parameter.
uint8_t ShiftStateOf(int modifier) {
  if (modifier < 2) return 0;
  const int bits = modifier - 1;
  uint8_t state = 0;
  if (bits & kXtermShift) state |= kShiftStateShift;
  if (bits & (kXtermAlt | kXtermMeta)) state |= kShiftStateAlt;
  if (bits & kXtermCtrl) state |= kShiftStateCtrl;
  return state;
}

// The PC gives one scan code per key and modifier; Ctrl wins over Alt,
// Alt over Shift. `alt` adds Alt to the modifier the sequence names (an
// ESC sent before the sequence).
DecodedInput Extended(size_t length, const ScanCodes& codes, int modifier, bool alt) {
  uint8_t state = ShiftStateOf(modifier);
  if (alt) state |= kShiftStateAlt;
  uint8_t scan = codes.plain;
  if (state & kShiftStateCtrl) {
    scan = codes.ctrl;
  } else if (state & kShiftStateAlt) {
    scan = codes.alt;
  } else if (state & kShiftStateShift) {
    scan = codes.shift;
  }
  return Key(length, scan, 0, state);
}

const ScanCodes* LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'P': return &kFunctionKeys[0];
    case 'Q': return &kFunctionKeys[1];
    case 'R': return &kFunctionKeys[2];
    case 'S': return &kFunctionKeys[3];
    default: return nullptr;
  }
}

// The keys of ESC [ n ~.
const ScanCodes* TildeKey(int number) {
  switch (number) {
    case 1: case 7: return &kHome;
    case 2: return &kInsert;
    case 3: return &kDelete;
    case 4: case 8: return &kEnd;
    case 5: return &kPageUp;
    case 6: return &kPageDown;
    case 11: case 12: case 13: case 14: case 15: return &kFunctionKeys[number - 11];
    case 17: case 18: case 19: case 20: case 21: return &kFunctionKeys[number - 12];
    case 23: case 24: return &kFunctionKeys[number - 13];
    default: return nullptr;
  }
}

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// ESC [ < b ; x ; y M (press) or m (release), x and y the cell from 1.
DecodedInput SgrMouse(size_t length, const int* numbers, int count, uint8_t final_byte) {
  if (count != 3 || (final_byte != 'M' && final_byte != 'm')) return Ignored(length);
  const int b = numbers[0];
  // Motion and wheel reports are no clicks.
  if (b & (kSgrMotion | kSgrWheel)) return Ignored(length);
  const int column = numbers[1];
  const int row = numbers[2];
  if (column < 1 || column > host::kScreenColumns || row < 1 || row > host::kScreenRows) return Ignored(length);
  const bool press = final_byte == 'M';
  uint8_t buttons = 0;
  switch (b & kSgrButton) {
    case kSgrLeft: buttons = press ? host::kLeftPressed : host::kLeftReleased; break;
    case kSgrMiddle: buttons = press ? host::kMiddlePressed : host::kMiddleReleased; break;
    case kSgrRight: buttons = press ? host::kRightPressed : host::kRightReleased; break;
    default: return Ignored(length);
  }
  DecodedInput d{};
  d.status = DecodeStatus::kEvent;
  d.length = length;
  d.event.kind = host::InputKind::kMouse;
  d.event.buttons = buttons;
  d.event.column = static_cast<uint8_t>(column);
  d.event.row = static_cast<uint8_t>(row);
  if (b & kSgrShift) d.shift_state |= kShiftStateShift;
  if (b & kSgrMeta) d.shift_state |= kShiftStateAlt;
  if (b & kSgrCtrl) d.shift_state |= kShiftStateCtrl;
  return d;
}

// ESC [ ... : parameters, then a final byte 40h-7Eh.
DecodedInput Csi(const uint8_t* bytes, size_t count, bool more_may_come, bool alt) {
  size_t i = 2;
  // The Linux console's F1-F5: ESC [ [ A..E.
  if (i < count && bytes[i] == '[') {
    if (i + 1 >= count) return more_may_come ? Incomplete() : Key(count, kEscScan, kEsc);
    const uint8_t f = bytes[i + 1];
    if (f >= 'A' && f <= 'E') return Extended(i + 2, kFunctionKeys[f - 'A'], 1, alt);
    return Ignored(i + 2);
  }
  const bool mouse = i < count && bytes[i] == '<';
  if (mouse) ++i;
  int numbers[4] = {0, 0, 0, 0};
  int used = 0;
  bool in_number = false;
  for (; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (i >= kLongestSequence) return Ignored(i);
    if (IsDigit(b)) {
      if (!in_number && used < 4) ++used;
      in_number = true;
      int& n = numbers[used - 1];
      if (n < 10000) n = n * 10 + (b - '0');
    } else if (b == ';') {
      if (!in_number && used < 4) ++used;  // an empty parameter
      in_number = false;
    } else if (b >= 0x20 && b <= 0x3F) {
      in_number = false;  // private markers and intermediates: no key of ours
      used = 4;
    } else if (b >= 0x40 && b <= 0x7E) {
      const size_t length = i + 1;
      if (mouse) {
        DecodedInput d = SgrMouse(length, numbers, used, b);
        if (alt && d.status == DecodeStatus::kEvent) d.shift_state |= kShiftStateAlt;
        return d;
      }
      if (used > 2) return Ignored(length);
      const int modifier = used == 2 ? numbers[1] : 1;
      if (b == '~') {
        const ScanCodes* key = TildeKey(numbers[0]);
        return key ? Extended(length, *key, modifier, alt) : Ignored(length);
      }
      if (b == 'Z') return Key(length, kTabScan, 0, kShiftStateShift);  // Shift+Tab
      const ScanCodes* key = LetterKey(b);
      return key ? Extended(length, *key, modifier, alt) : Ignored(length);
    } else {
      // A control byte inside: the sequence was cut; the byte starts anew.
      return Ignored(i);
    }
  }
  return more_may_come ? Incomplete() : Key(count, kEscScan, kEsc);
}

// ESC O x, the keypad's application form; some terminals put a modifier
// digit before the letter.
DecodedInput Ss3(const uint8_t* bytes, size_t count, bool more_may_come, bool alt) {
  size_t i = 2;
  int modifier = 1;
  if (i < count && IsDigit(bytes[i])) modifier = bytes[i++] - '0';
  if (i >= count) return more_may_come ? Incomplete() : Key(count, kEscScan, kEsc);
  const uint8_t f = bytes[i];
  if (f == 'M') return Key(i + 1, kEnterScan, 0x0D, alt ? kShiftStateAlt : 0);
  const ScanCodes* key = LetterKey(f);
  if (key) return Extended(i + 1, *key, modifier, alt);
  return f >= 0x20 && f <= 0x7E ? Ignored(i + 1) : Ignored(i);
}

// A UTF-8 character, as the byte of the code page that shows it.
DecodedInput Text(const uint8_t* bytes, size_t count, bool more_may_come, uint16_t code_page) {
  uint32_t c = 0;
  size_t length = 1;
  switch (DecodeUtf8(bytes, count, c, length)) {
    case Utf8Status::kCharacter: break;
    case Utf8Status::kCut: return more_may_come ? Incomplete() : Ignored(1);
    case Utf8Status::kInvalid: return Ignored(1);
  }
  uint8_t byte;
  if (!UnicodeToCodePage(code_page, c, byte)) return Ignored(length);
  return Key(length, 0, byte);
}

// What the BIOS gives for Alt with the key of `character` on the US
// layout: the scan code of a letter key, 78h-83h for the top row's digits,
// - and =, the enhanced keyboard's codes for the other keys; 0 for none.
uint8_t AltScanCode(uint8_t character, bool& shifted) {
  shifted = character >= 'A' && character <= 'Z';
  // Letters by their place on the keyboard: q 10h ... p 19h, a 1Eh ... l 26h,
  // z 2Ch ... m 32h.
  constexpr char kRows[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr uint8_t kRowStarts[] = {0x10, 0x1E, 0x2C};
  const uint8_t lower = character >= 'A' && character <= 'Z' ? static_cast<uint8_t>(character + 32) : character;
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; kRows[row][i] != '\0'; ++i) {
      if (kRows[row][i] == lower) return static_cast<uint8_t>(kRowStarts[row] + i);
    }
  }
  // Each key's two characters, plain and shifted.
  struct Other {
    char plain, shifted;
    uint8_t scan;
  };
  constexpr Other kOthers[] = {
      {'1', '!', 0x78}, {'2', '@', 0x79}, {'3', '#', 0x7A}, {'4', '$', 0x7B}, {'5', '%', 0x7C},
      {'6', '^', 0x7D}, {'7', '&', 0x7E}, {'8', '*', 0x7F}, {'9', '(', 0x80}, {'0', ')', 0x81},
      {'-', '_', 0x82}, {'=', '+', 0x83}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {';', ':', 0x27},
      {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B}, {',', '<', 0x33}, {'.', '>', 0x34},
      {'/', '?', 0x35},
  };
  for (const Other& key : kOthers) {
    shifted = character == key.shifted;
    if (character == key.plain || shifted) return key.scan;
  }
  return 0;
}

// ESC and then one key: that key with Alt, as terminals send Alt (the
// Meta key) by default. The BIOS gives an extended key with the key's scan
// code for the printable keys; Alt with ENTER, Backspace and Tab is
// extended too, Alt+Space keeps its blank. An Alt key the PC keyboard has
// no code for is dropped rather than read as ESC: the user did not press ESC.
DecodedInput AltKey(uint8_t character) {
  if (character == 0x0D || character == 0x0A) return Key(2, kEnterScan, 0, kShiftStateAlt);
  if (character == 0x7F || character == 0x08) return Key(2, kBackspaceScan, 0, kShiftStateAlt);
  if (character == 0x09) return Key(2, kAltTabScan, 0, kShiftStateAlt);
  if (character == ' ') return Key(2, kSpaceScan, ' ', kShiftStateAlt);
  bool shifted = false;
  const uint8_t scan = AltScanCode(character, shifted);
  if (scan != 0) return Key(2, scan, 0, shifted ? kShiftStateAlt | kShiftStateShift : kShiftStateAlt);
  // A control key after ESC: the ESC key, then that key.
  if (character < 0x20) return Key(1, kEscScan, kEsc);
  return Ignored(2);
}

// ESC ESC [ ... and ESC ESC O ...: a sequence key with Alt (urxvt's Alt+F1
// is ESC ESC [11~). Two ESCs without a sequence after them are two ESC keys.
DecodedInput AltSequence(const uint8_t* bytes, size_t count, bool more_may_come) {
  if (count == 2) return more_may_come ? Incomplete() : Key(1, kEscScan, kEsc);
  if (bytes[2] != '[' && bytes[2] != 'O') return Key(1, kEscScan, kEsc);
  // Only a whole sequence counts; one cut short leaves a lone ESC first.
  if (count == 3 && !more_may_come) return Key(1, kEscScan, kEsc);
  DecodedInput d = bytes[2] == '[' ? Csi(bytes + 1, count - 1, more_may_come, true)
                                   : Ss3(bytes + 1, count - 1, more_may_come, true);
  if (d.status == DecodeStatus::kIncomplete) return d;
  if (d.status == DecodeStatus::kEvent && d.event.kind == host::InputKind::kKey && d.event.character == kEsc) {
    return Key(1, kEscScan, kEsc);
  }
  d.length += 1;
  return d;
}

}  // namespace

DecodedInput DecodeInput(const uint8_t* bytes, size_t count, bool more_may_come, uint16_t code_page) {
  if (count == 0) return more_may_come ? Incomplete() : Ignored(0);
  const uint8_t b = bytes[0];
  if (b == kEsc) {
    if (count == 1) return more_may_come ? Incomplete() : Key(1, kEscScan, kEsc);
    // ESC [ and ESC O alone, with nothing after them in time, are Alt+[
    // and Alt+Shift+O.
    if ((bytes[1] == '[' || bytes[1] == 'O') && count == 2 && !more_may_come) return AltKey(bytes[1]);
    if (bytes[1] == '[') return Csi(bytes, count, more_may_come, false);
    if (bytes[1] == 'O') return Ss3(bytes, count, more_may_come, false);
    if (bytes[1] == kEsc) return AltSequence(bytes, count, more_may_come);
    return AltKey(bytes[1]);
  }
  if (b == 0x0D) return Key(count > 1 && bytes[1] == 0x0A ? 2 : 1, kEnterScan, 0x0D);
  if (b == 0x0A) return Key(1, kEnterScan, 0x0D);
  if (b == 0x7F || b == 0x08) return Key(1, kBackspaceScan, 0x08);
  if (b == 0x09) return Key(1, kTabScan, 0x09);
  if (b == 0x00) return Ignored(1);
  if (b < 0x80) return Key(1, 0, b);
  return Text(bytes, count, more_may_come, code_page);
}
