// DATENAME and DOYNAME: renaming a file after today's date or after the
// day of the year.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// The text with every "/" removed.
ShortString StripSlashes(const ShortString& text);
// "." and the day number in at least three digits: 1 gives ".001".
ShortString DoyExtension(int32_t day);

// Both rename the file of the file argument; DATENAME puts the name
// prefix before the date.
[[noreturn]] void DateRename();
[[noreturn]] void DoyRename();
