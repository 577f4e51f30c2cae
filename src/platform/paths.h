// The host's rules for splitting a path: each host defines them once.
#pragma once

#include "text/path_parts.h"

namespace host {

// DOS: drive letters, and the 8.3 name, 67-character directory and
// 79-character path of DOS. POSIX: neither.
extern const PathRules kPathRules;

// True where "/" also separates directories (POSIX, Windows), so that an
// argument with a "/" may be a whole path: DATENAME then takes one that
// names an existing file as that file. The DOS program answers false and
// keeps "/" as the end of DATENAME's name prefix alone.
bool SlashSeparatesDirectories();

}  // namespace host

inline PathParts SplitHostPath(const ShortString& path) { return SplitPath(path, host::kPathRules); }
