// Date strings, validation and Julian day numbers.
#pragma once

#include <cstdint>

#include "text/short_string.h"

extern uint8_t DateFormat;
extern bool CenturyOn;
extern int16_t CenturyBase;

// Start-up: the century of two-digit years from the system date.
void RecordCenturyBase();
ShortString DateToday();
