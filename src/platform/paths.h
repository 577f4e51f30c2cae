// The host's rules for splitting a path: each host defines them once.
#pragma once

#include "text/path_parts.h"

namespace host {

// DOS: drive letters, and the 8.3 name, 67-character directory and
// 79-character path of DOS. POSIX: neither.
extern const PathRules kPathRules;

}  // namespace host

inline PathParts SplitHostPath(const ShortString& path) { return SplitPath(path, host::kPathRules); }
