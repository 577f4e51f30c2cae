// Turns the bytes a terminal sends (xterm keys, SGR mouse reports, UTF-8
// text) into the PC's key and mouse events. A pure function, so that every
// sequence can be tested from raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/input.h"

enum class DecodeStatus : uint8_t {
  kEvent,       // `event` holds a key or a mouse event
  kIgnored,     // the bytes mean nothing to the program (dropped)
  kIncomplete,  // the bytes so far start a sequence; more may complete it
};

struct DecodedInput {
  DecodeStatus status;
  size_t length;  // bytes used; 0 with kIncomplete
  host::InputEvent event;
  uint8_t shift_state;  // BIOS shift bits of the event's modifiers
};

// BIOS shift-state bits.
constexpr uint8_t kShiftStateShift = 0x02;
constexpr uint8_t kShiftStateCtrl = 0x04;
constexpr uint8_t kShiftStateAlt = 0x08;

// Decodes the first event of `bytes`. ESC with one key after it is that
// key with Alt, as terminals send Alt. With `more_may_come` false, a
// sequence cut short is settled now: a lone ESC (or the start of a sequence
// that never finished) is the ESC key, a cut UTF-8 character is dropped.
DecodedInput DecodeInput(const uint8_t* bytes, size_t count, bool more_may_come, uint16_t code_page);
