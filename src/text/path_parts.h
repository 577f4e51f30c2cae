// Splitting a path into its directory, name and extension.
#pragma once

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
