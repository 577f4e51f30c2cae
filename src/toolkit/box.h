// Framed boxes with an optional 3-D look, shadow and title. Columns and
// rows count from 1.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// Box styles: 1 single line, 2 double line; + 20h 3-D shading; + 80h shadow.
constexpr uint8_t kBoxSingle = 1;
constexpr uint8_t kBoxDouble = 2;
constexpr uint8_t kBoxShaded = 0x20;
constexpr uint8_t kBoxShadow = 0x80;
void DrawBox(int x1, int y1, int x2, int y2, uint8_t style, const ShortString& title);
