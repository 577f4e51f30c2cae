// DATENAME and DOYNAME: renaming a file after today's date or after the
// day of the year.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// The text with every "/" removed.
ShortString StripSlashes(const ShortString& text);
// "." and the day number in at least three digits: 1 gives ".001".
ShortString DoyExtension(int32_t day);

// DATENAME's argument split into the name prefix and the file: the text
// before the first "/", cut to two characters, is the prefix and what
// follows that "/" the file (RA/RA.LOG is the prefix RA and RA.LOG).
// Where "/" also separates directories, an argument that names an existing
// file as a whole path (logs/daily.log, /var/log/bbs/ra.log) is that file,
// with no prefix.
void SplitNamePrefix(ShortString& file_argument, ShortString& prefix);

// Both rename the file of the file argument; DATENAME puts the name
// prefix before the date.
[[noreturn]] void DateRename();
[[noreturn]] void DoyRename();
