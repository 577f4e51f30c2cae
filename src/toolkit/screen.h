// The toolkit's text-mode screen: the 80 x 25 screen of cells with its
// window, cursor and colours, and the speaker. Keys and events are in
// toolkit/events.h, the window stack in toolkit/windows.h, boxes in
// toolkit/box.h. Columns and rows count from 1.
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

void StartTone(uint16_t hertz);
void StopTone();
void Pause(uint16_t milliseconds);

void RestoreStartColour();
uint8_t VideoMode();
bool IsColourDisplay();

void SetColours(uint8_t say_fg, uint8_t say_bg, uint8_t entry_fg, uint8_t entry_bg);
void SayAt(int column, int row, const ShortString& text);
void PaintCells(int column, int row, int count, uint8_t fg, uint8_t bg);

void HideCursor();
void ShowCursor();
// The cursor's shape as the BIOS keeps it (start and end scan lines); the
// calendar records and restores it.
uint16_t CursorShape();
void SetCursorShape(uint16_t shape);

// The screen as the toolkit keeps it, for reading cells back.
host::Cell ScreenCell(int column, int row);
// Makes the screen visible now (the services do it after each operation).
void RefreshScreen();
