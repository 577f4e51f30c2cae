// Placeholder bodies until the screen services are built.
#include "toolkit/screen.h"

#include "platform/input.h"

uint8_t CurrentAttr = 0x07;

void StartScreen() {}
void WriteText(const ShortString&) {}
void WriteLine(const ShortString&) {}
void ClearWindow() {}
void ClearToLineEnd() {}
void SetWindow(int, int, int, int) {}
void GotoCell(int, int) {}
int CursorColumn() { return 1; }
int CursorRow() { return 1; }
bool KeyWaiting() { return false; }
uint8_t ReadKeyCode() { return 27; }
void StartTone(uint16_t) {}
void StopTone() {}
void Pause(uint16_t) {}
void RestoreStartColour() { CurrentAttr = 0x07; }
uint8_t VideoMode() { return 3; }
bool IsColourDisplay() { return true; }
void SetColours(uint8_t, uint8_t, uint8_t, uint8_t) {}
void SayAt(int, int, const ShortString&) {}
void PaintCells(int, int, int, uint8_t, uint8_t) {}
void DrawBox(int, int, int, int, uint8_t, const ShortString&) {}
void HideCursor() {}
void ShowCursor() {}
uint16_t CursorShape() { return 0x0607; }
void SetCursorShape(uint16_t) {}
void PushWindow(int, int, int, int) {}
void PopWindow() {}
void PushMouse() {}
void PopMouse() {}
void AddHotSpot(int, int, int, int, int16_t, uint8_t) {}
void MouseOn() {}
void MouseOff() {}
void ReadEvent(Event& event) { event = Event{}; }
host::Cell ScreenCell(int, int) { return host::Cell{' ', 0x07}; }
void RefreshScreen() {}
