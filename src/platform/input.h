// The host's keyboard and mouse: one queue of events.
#pragma once

#include <cstdint>

namespace host {

enum class InputKind : uint8_t { kKey = 1, kMouse = 2 };

struct InputEvent {
  InputKind kind;
  // Key: the BIOS scan code (0 for an ordinary character) and the
  // character (0 for an extended key). ENTER, ESC, Backspace and Tab are
  // characters (0Dh, 1Bh, 08h, 09h) that carry their BIOS scan codes
  // (1Ch, 01h, 0Eh, 0Fh) as well.
  uint8_t scan_code;
  uint8_t character;
  // Mouse: button bits (2/4 left down/up, 8/16 right, 32/64 middle) and
  // the screen cell, columns and rows from 1.
  uint8_t buttons;
  uint8_t column;
  uint8_t row;
};

// The button bits of a mouse event: one press bit and, the next one up,
// one release bit for each button.
constexpr uint8_t kLeftPressed = 2;
constexpr uint8_t kLeftReleased = 4;
constexpr uint8_t kRightPressed = 8;
constexpr uint8_t kRightReleased = 16;
constexpr uint8_t kMiddlePressed = 32;
constexpr uint8_t kMiddleReleased = 64;

// True when an event can be read without waiting. False at the end of
// input, where ReadInput gives ESC at once.
bool InputWaiting();
// Waits for the next event; at the end of input every read is ESC.
void ReadInput(InputEvent& event);
// The BIOS shift state byte.
uint8_t ShiftState();

// Mouse driver: present, pointer shown or hidden (reporting on or off).
bool MousePresent();
void ShowMouse(bool shown);

}  // namespace host
