#include "text/path_parts.h"

namespace {

// The host reads a backslash as "/".
bool IsSeparator(uint8_t c) { return c == '/' || c == '\\'; }

}  // namespace

PathParts SplitPath(const ShortString& path) {
  int name_start = 0;  // zero-based index after the last separator
  for (int i = 0; i < path.Length(); ++i) {
    if (IsSeparator(path[i])) name_start = i + 1;
  }
  int dot = path.Length();
  for (int i = name_start; i < path.Length(); ++i) {
    if (path[i] == '.') {
      dot = i;
      break;
    }
  }
  PathParts parts;
  parts.Directory = path.Copy(1, name_start);
  parts.Name = path.Copy(name_start + 1, dot - name_start);
  parts.Extension = path.Copy(dot + 1, path.Length() - dot);
  return parts;
}
