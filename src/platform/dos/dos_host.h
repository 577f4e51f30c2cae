// The DOS host's own entry points between its files: start-up and the
// exit handlers that every way out of the program runs.
#pragma once

#include <cstdint>

// Set by the start-up code from DS at entry, before DS is moved to the data.
extern "C" uint16_t dos_psp_segment;

namespace dos {

// Reads the command tail and the program path, sets the own disk transfer
// area and switches DOS Ctrl-Break checking off for the run.
void StartProcess();
// The screen's exit handler: the cursor where the screen's cursor stands
// and in its start-up shape.
void FinishScreen();
// The mouse's exit handler: the pointer hidden and the driver reset.
void FinishMouse();
// The driver draws its text pointer into video memory and puts back the
// cell it saved when the pointer moves; the screen hides the pointer
// around each copy so that the saved cell is never a stale one.
void HidePointerForDrawing();
void ShowPointerAfterDrawing();

// The DOS version (major) from INT 21h function 30h.
uint8_t DosVersion();

}  // namespace dos
