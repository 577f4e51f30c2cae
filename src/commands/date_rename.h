// DATENAME and DOYNAME: renaming a file after today's date or after the
// day of the year.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// A path split as DOS split it, on the host's separator: the directory up
// to and including the last separator, the name up to the first "." after
// it, and the extension from that "." on. Nothing is cut to the DOS widths.
struct PathParts {
  ShortString Directory;
  ShortString Name;
  ShortString Extension;
};

PathParts SplitPath(const ShortString& path);

// The text with every "/" removed.
ShortString StripSlashes(const ShortString& text);
// "." and the day number in at least three digits: 1 gives ".001".
ShortString DoyExtension(int32_t day);

[[noreturn]] void DateRename(const ShortString& file_argument);
[[noreturn]] void DoyRename(const ShortString& file_argument);
