// Keys, the mouse with its stack and hot spots, and events, from the
// host's one input queue. Columns and rows count from 1.
#pragma once

#include <cstdint>

bool KeyWaiting();
// An extended key reads as 0, then its scan code.
uint8_t ReadKeyCode();

void PushMouse();
void PopMouse();

void AddHotSpot(int x1, int y1, int x2, int y2, int16_t value, uint8_t mask);
void MouseOn();
void MouseOff();
// The pointer hidden and shown again while the mouse is on (while the
// screen under it is cleared); the hot spots stay.
void HideMousePointer();
void ShowMousePointer();

enum class EventKind : uint8_t { kKey = 1, kMouse = 2 };
struct Event {
  uint8_t shift_state;
  EventKind kind;
  uint8_t scan_code;   // key: 0 if ordinary
  uint8_t character;   // key: 0 if extended
  uint8_t column;      // mouse position
  uint8_t row;
  uint8_t buttons;     // 2/4 left down/up, 8/16 right, 32/64 middle
  int16_t hot_spot;    // the value of the hot spot hit, 0 when none
};
// Waits for a key or a mouse event that a hot spot takes.
void ReadEvent(Event& event);
