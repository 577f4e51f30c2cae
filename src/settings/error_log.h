// The error log beside the program.
#pragma once

#include "text/short_string.h"

// Appends one dated, timed entry to QUILLO.ERR, creating it with its
// header first.
void LogError(const ShortString& message);
