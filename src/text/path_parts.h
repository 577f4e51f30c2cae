// Splitting a path into its directory, name and extension.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// A path split as DOS split it: the directory up to and including the last
// separator, the name up to the first "." after it, and the extension from
// that "." on.
struct PathParts {
  ShortString Directory;
  ShortString Name;
  ShortString Extension;
};

// What a host's paths look like to the split: "/" and "\" always end the
// directory; with `drive_letter` a letter and ":" at the start do too (the
// drive is part of the directory, so D:LOG.TXT is D: and LOG). The split
// cuts each part to its width; `path_width` is the most of a whole path
// the program takes from the user. A width of ShortString::kCapacity cuts
// nothing.
struct PathRules {
  bool drive_letter;
  uint8_t path_width;
  uint8_t directory_width;
  uint8_t name_width;
  uint8_t extension_width;  // the "." counted
};

PathParts SplitPath(const ShortString& path, const PathRules& rules);
