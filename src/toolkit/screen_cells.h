// The toolkit's own view of the screen it keeps: shared by its files
// (writing, boxes, the window stack), not by the rest of the program.
#pragma once

#include <cstdint>

#include "platform/video.h"

namespace toolkit {

// The attribute of SayAt, DrawBox and the inside of boxes.
extern uint8_t SayAttr;
// The attribute of entry fields, set with the say attribute.
extern uint8_t EntryAttr;

bool OnScreen(int column, int row);
// The cell at a screen position; the caller checks OnScreen.
host::Cell& CellAt(int column, int row);
// Cells off the screen are not written: boxes and shadows may reach past
// the edge.
void PutCell(int column, int row, uint8_t character, uint8_t attribute);
void PutAttribute(int column, int row, uint8_t attribute);

// Empty stacks and no hot spots, as at start-up.
void ResetWindowStack();
void ResetMouse();

}  // namespace toolkit
