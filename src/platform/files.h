// The host's file services with DOS meaning: names are matched without
// regard to case, results are DOS error codes (0 = success: 2 file not
// found, 3 path not found, 4 too many open files, 5 access denied,
// 17 not same device, 100 read error, 101 write error).
#pragma once

#include <cstdint>

#include "text/short_string.h"

namespace host {

using FileHandle = int16_t;
constexpr FileHandle kNoFile = -1;

// Find first with the attribute mask 27h: true when a regular file
// (hidden and system ones included, never a directory) matches `pattern`,
// which may hold the wildcards * and ? in its last part.
bool FindFirst(const ShortString& pattern);
// The name as the file system spells it (each part matched without regard
// to case); `name` itself when nothing matches.
ShortString DiskName(const ShortString& name);

int OpenRead(const ShortString& name, FileHandle& handle);
// Opens an existing file for writing at its end.
int OpenAppend(const ShortString& name, FileHandle& handle);
// Creates an empty file, replacing one of that name; with `exclusive` the
// name must be free, and a symbolic link is never followed.
int Create(const ShortString& name, FileHandle& handle, bool exclusive);
int Read(FileHandle handle, void* buffer, uint16_t count, uint16_t& got);
int Write(FileHandle handle, const void* buffer, uint16_t count);
int Close(FileHandle handle);
// Never replaces an existing target (DOS error 5 then).
int Rename(const ShortString& from, const ShortString& to);
int Delete(const ShortString& name);

}  // namespace host
