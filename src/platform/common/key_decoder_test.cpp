/*
 * Checks the decoder from raw bytes to PC events. DecodeAll feeds a string through DecodeInput,
 * moving on by each returned length, and writes the events as text that the tables of Case
 * compare. That text leaves out the shift state, so tests of modifiers call DecodeInput directly.
 * Passing more_may_come as true stands for input still arriving; the default false settles cut
 * sequences at once.
 */
#include "platform/common/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a run of bytes decodes to, event by event, as text: "k<scan>/<char>"
// for a key, "m<buttons>@<col>,<row>" for the mouse (hexadecimal).
std::string DecodeAll(const std::string& bytes, uint16_t code_page = 437, bool more_may_come = false) {
  std::string out;
  size_t at = 0;
  while (at < bytes.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    const DecodedInput d = DecodeInput(p, bytes.size() - at, more_may_come, code_page);
    // Bytes left waiting show as "...", after the events already decoded.
    if (d.status == DecodeStatus::kIncomplete) return out + "...";
    // A length of 0 would keep the loop at the same byte forever, so it fails the test and ends
    // the loop.
    EXPECT_GT(d.length, 0u);
    if (d.length == 0) break;
    at += d.length;
    // Dropped bytes leave no text: an empty expected string means that nothing became an event.
    if (d.status != DecodeStatus::kEvent) continue;
    char text[32];
    if (d.event.kind == host::InputKind::kKey) {
      std::snprintf(text, sizeof text, "k%02X/%02X ", d.event.scan_code, d.event.character);
    } else {
      // Mouse values print in decimal, so m16 is the button value 16, and the trailing space
      // belongs to the expected text.
      std::snprintf(text, sizeof text, "m%d@%d,%d ", d.event.buttons, d.event.column, d.event.row);
    }
    out += text;
  }
  return out;
}

// The bytes are a std::string so that a case can hold a NUL, given with an explicit length.
struct Case {
  const char* name;
  std::string bytes;
  std::string events;
};

TEST(KeyDecoder, SequencesGiveTheirPcEvents) {
  // Several rows pin how much is dropped. The overlong one loses its first 32 bytes, ESC [ and 30
  // of the 40 digits, so ten digits, A and b come out as text. In "cut csi, then a key" the second
  // ESC ends the first sequence without being used up, so the arrow survives. In the bad UTF-8, C3
  // is dropped alone and the ( after it is kept.
  const std::vector<Case> cases = {
      {"csi arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "k48/00 k50/00 k4D/00 k4B/00 "},
      {"ss3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", "k48/00 k50/00 k4D/00 k4B/00 "},
      {"home forms", "\x1b[H\x1b[1~\x1bOH\x1b[7~", "k47/00 k47/00 k47/00 k47/00 "},
      {"end forms", "\x1b[F\x1b[4~\x1bOF\x1b[8~", "k4F/00 k4F/00 k4F/00 k4F/00 "},
      {"page, ins, del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", "k49/00 k51/00 k52/00 k53/00 "},
      {"f1-f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", "k3B/00 k3C/00 k3D/00 k3E/00 "},
      {"f5-f12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", "k3F/00 k40/00 k44/00 k85/00 k86/00 "},
      {"linux console f1", "\x1b[[A\x1b[[E", "k3B/00 k3F/00 "},
      {"modified f1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", "k54/00 k5E/00 k68/00 "},
      {"modified f12", "\x1b[24;2~\x1b[24;5~\x1b[24;3~", "k88/00 k8A/00 k8C/00 "},
      {"ctrl arrows", "\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B", "k73/00 k74/00 k8D/00 k91/00 "},
      {"alt and shift", "\x1b[1;3A\x1b[1;2A\x1b[5;5~\x1b[1;5H", "k98/00 k48/00 k84/00 k77/00 "},
      {"shift tab", "\x1b[Z", "k0F/00 "},
      {"enter forms", "\r\n\n\r\x1bOM", "k1C/0D k1C/0D k1C/0D k1C/0D "},
      {"lone esc", "\x1b", "k01/1B "},
      {"backspace and tab", "\x7f\x08\t", "k0E/08 k0E/08 k0F/09 "},
      {"text and controls", "a1~\x03", "k00/61 k00/31 k00/7E k00/03 "},
      {"nul is nothing", std::string("\0a", 2), "k00/61 "},
      {"utf-8 in 437", "\xc3\xa9\xe2\x94\x82\xc3\x84", "k00/82 k00/B3 k00/8E "},
      {"missing in 437", "\xd0\xbc" "a", "k00/61 "},
      {"bad utf-8", "\xff\x80\xc3(\xed\xa0\x80z", "k00/28 k00/7A "},
      {"sgr press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", "m2@10,5 m4@10,5 "},
      {"sgr other buttons", "\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<1;80;25M\x1b[<1;80;25m",
       "m8@1,1 m16@1,1 m32@80,25 m64@80,25 "},
      {"sgr modifiers kept", "\x1b[<16;3;4M", "m2@3,4 "},
      {"sgr motion, wheel, off screen", "\x1b[<32;3;4M\x1b[<64;3;4M\x1b[<0;81;4M\x1b[<0;3;26M", ""},
      {"unknown sequences dropped", "\x1b[?1;2c\x1b[99~\x1b[200~\x1bOzq", "k00/71 "},
      {"cut csi, then a key", "\x1b[1;\x1b[A", "k48/00 "},
      {"truncated csi at the end", "\x1b[1;5", "k01/1B "},
      {"truncated ss3 at the end", "\x1bO5", "k01/1B "},
      {"truncated mouse at the end", "\x1b[<0;10", "k01/1B "},
      {"overlong sequence dropped", "\x1b[" + std::string(40, '1') + "Ab", "k00/31 k00/31 k00/31 k00/31 k00/31 k00/31 k00/31 k00/31 k00/31 k00/31 k00/41 k00/62 "},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.events) << c.name;
}

// ESC and a key that follows it in time are that key with Alt, as the
// BIOS reports it: an extended key, character 0.
TEST(KeyDecoder, EscBeforeAKeyIsThatKeyWithAlt) {
  // ESC is written in octal here because an octal escape stops after three digits, while \x1b
  // would swallow a following a or 1. Ctrl wins over Alt, so ESC ESC [1;5A gives 8D, not 98. For
  // ESC before C3 A9, the first two bytes are dropped as an Alt key without a code, then A9 as
  // invalid UTF-8, which leaves x.
  const std::vector<Case> cases = {
      {"letters by their keys", "\033m\033q\033p\033a\033l\033z", "k32/00 k10/00 k19/00 k1E/00 k26/00 k2C/00 "},
      {"capitals are the same keys", "\033M\033H", "k32/00 k23/00 "},
      {"top row", "\0331\0339\0330\033-\033=\033!", "k78/00 k80/00 k81/00 k82/00 k83/00 k78/00 "},
      {"other keys", "\033]\033;\033'\033`\033\\\033,\033.\033/", "k1B/00 k27/00 k28/00 k29/00 k2B/00 k33/00 k34/00 k35/00 "},
      {"enter, backspace, tab, space", "\033\r\033\x7f\033\t\033 ", "k1C/00 k0E/00 kA5/00 k39/20 "},
      {"urxvt's alt+f1 and alt+up", "\033\033[11~\033\033[A", "k68/00 k98/00 "},
      {"alt and a modified sequence", "\033\033[1;5A\033\033OP\033\033[24~", "k8D/00 k68/00 k8C/00 "},
      {"alt+o and alt+[ alone", "\033O", "k18/00 "},
      {"alt+[ alone", "\033[", "k1A/00 "},
      {"two escs are two", "\033\033", "k01/1B k01/1B "},
      {"two escs and a letter", "\033\033x", "k01/1B k2D/00 "},
      {"esc before a control key", "\033\x01", "k01/1B k00/01 "},
      {"alt with a character the keyboard lacks", "\033\xc3\xa9x", "k00/78 "},
      {"alt before a cut sequence", "\033\033[1;", "k01/1B k01/1B "},
      {"alt and a click", "\033\033[<0;10;5M", "m2@10,5 "},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.events) << c.name;
  // Waits for the rest of a sequence after two ESCs; the shift state has Alt.
  EXPECT_EQ(DecodeAll("\033\033", 437, true), "...");
  // The inner sequence is incomplete, and that status must pass through the Alt handling instead
  // of giving an early ESC.
  EXPECT_EQ(DecodeAll("\033\033[1", 437, true), "...");
  // One plain key, one sequence and one capital; the capital sets Shift too, so only the Alt bit
  // is tested.
  for (const std::string bytes : {"\033m", "\033\033[11~", "\033M"}) {
    const DecodedInput d = DecodeInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, 437);
    EXPECT_NE(d.shift_state & kShiftStateAlt, 0) << bytes;
  }
}

// The code page decides what survives: the first letter here is dropped under 437, and é, which
// 437 has as 82h, is dropped under 866.
TEST(KeyDecoder, CyrillicTextBecomesCodePage866) {
  EXPECT_EQ(DecodeAll("\xd0\xbc\xd0\x90\xd1\x8f\xd1\x91", 866), "k00/AC k00/80 k00/EF k00/F1 ");
  EXPECT_EQ(DecodeAll("\xc3\xa9", 866), "");  // é is not in 866
}

// Each start must wait, though with more_may_come false it would be settled as a key or dropped. A
// whole sequence is given at once even while more may come.
TEST(KeyDecoder, WaitsForTheRestWhileMoreMayCome) {
  for (const char* start : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[<0;1;1", "\xe2\x94", "\x1b[["}) {
    EXPECT_EQ(DecodeAll(start, 437, true), "...") << start;
  }
  EXPECT_EQ(DecodeAll("\x1b[A", 437, true), "k48/00 ");
}

TEST(KeyDecoder, ModifiersGiveTheShiftState) {
  // Modifier 6 is 1 + 5, and 5 is Shift (1) plus Ctrl (4). Both bits reach the shift state, but
  // the single scan code is the Ctrl one.
  const std::string bytes = "\x1b[1;6A";
  const DecodedInput d = DecodeInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, 437);
  EXPECT_EQ(d.shift_state, kShiftStateShift | kShiftStateCtrl);
  EXPECT_EQ(d.event.scan_code, 0x8D);
}

}  // namespace
