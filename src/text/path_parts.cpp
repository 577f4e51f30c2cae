/*
 * Finds where the name and the extension start in two forward scans, then copies out the three
 * parts and cuts each to its width.
 */
#include "text/path_parts.h"

namespace {

// Every host reads a backslash as "/".
bool IsSeparator(uint8_t c) { return c == '/' || c == '\\'; }

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

PathParts SplitPath(const ShortString& path, const PathRules& rules) {
  int name_start = 0;  // zero-based index after the last separator
  if (rules.drive_letter && path.Length() >= 2 && IsLetter(path[0]) && path[1] == ':') name_start = 2;
  for (int i = name_start; i < path.Length(); ++i) {
    if (IsSeparator(path[i])) name_start = i + 1;
  }
  // With no dot this stays at the end, leaving the extension empty.
  int dot = path.Length();
  for (int i = name_start; i < path.Length(); ++i) {
    if (path[i] == '.') {
      dot = i;
      break;
    }
  }
  PathParts parts;
  parts.Directory = path.Copy(1, name_start);
  parts.Directory.CutTo(rules.directory_width);
  // Copy counts from 1, the indexes from 0: D:LOG.TXT gives name_start 2, dot 5, so Copy(3, 3) is
  // LOG.
  parts.Name = path.Copy(name_start + 1, dot - name_start);
  parts.Name.CutTo(rules.name_width);
  parts.Extension = path.Copy(dot + 1, path.Length() - dot);
  parts.Extension.CutTo(rules.extension_width);
  return parts;
}
