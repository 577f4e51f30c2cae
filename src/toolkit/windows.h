// The window stack: the screen area under a box saved, and put back when
// the box closes. Columns and rows count from 1.
#pragma once

void PushWindow(int x1, int y1, int x2, int y2);
void PopWindow();
