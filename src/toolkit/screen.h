// The toolkit's text-mode services: the 80 x 25 screen of cells with its
// window and cursor, keys, speaker, the window and mouse stacks, hot spots
// and events. Columns and rows count from 1.
#pragma once

#include <cstdint>

#include "platform/video.h"
#include "text/short_string.h"

// The attribute of all console output; parts set it directly.
extern uint8_t CurrentAttr;

// Starts the screen services: the start-up attribute (07h), the whole
// screen as the window, the cursor at the top left.
void StartScreen();

void WriteText(const ShortString& text);
void WriteLine(const ShortString& text = ShortString());
void ClearWindow();
void ClearToLineEnd();
void SetWindow(int x1, int y1, int x2, int y2);
// The corners of the current window, so a caller can put it back.
void WindowCorners(int& x1, int& y1, int& x2, int& y2);
void GotoCell(int column, int row);
int CursorColumn();  // within the window
int CursorRow();     // within the window

bool KeyWaiting();
// An extended key reads as 0, then its scan code.
uint8_t ReadKeyCode();

void StartTone(uint16_t hertz);
void StopTone();
void Pause(uint16_t milliseconds);

void RestoreStartColour();
uint8_t VideoMode();
bool IsColourDisplay();

void SetColours(uint8_t say_fg, uint8_t say_bg, uint8_t entry_fg, uint8_t entry_bg);
void SayAt(int column, int row, const ShortString& text);
void PaintCells(int column, int row, int count, uint8_t fg, uint8_t bg);

// Box styles: 1 single line, 2 double line; + 20h 3-D shading; + 80h shadow.
constexpr uint8_t kBoxSingle = 1;
constexpr uint8_t kBoxDouble = 2;
constexpr uint8_t kBoxShaded = 0x20;
constexpr uint8_t kBoxShadow = 0x80;
void DrawBox(int x1, int y1, int x2, int y2, uint8_t style, const ShortString& title);

void HideCursor();
void ShowCursor();
// The cursor's shape as the BIOS keeps it (start and end scan lines); the
// calendar records and restores it.
uint16_t CursorShape();
void SetCursorShape(uint16_t shape);

void PushWindow(int x1, int y1, int x2, int y2);
void PopWindow();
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

// The screen as the toolkit keeps it, for reading cells back.
host::Cell ScreenCell(int column, int row);
// Makes the screen visible now (the services do it after each operation).
void RefreshScreen();
