// What the Windows file services share: Win32 errors as DOS error codes,
// small DOS handles for Win32 handles.
#pragma once

#include <windows.h>

#include <string>

#include "platform/files.h"

namespace windows_files {

// The parent of `path` with its trailing separator, "" for the working
// directory.
std::string DirectoryPart(const std::string& path);
// A missing file: error 2 when its directory is there, else 3.
int NotFound(const std::string& path);
int DosError(DWORD error, const std::string& path);
// A failure, noted for the line for people, as its DOS error code.
int Failed(const std::string& verb, const std::string& path, DWORD error);
// A DOS handle for `file` (closed on failure).
int Adopt(HANDLE file, const std::string& path, host::FileHandle& handle);
HANDLE Win32(host::FileHandle handle);
// The handle is closed already: its number is free again.
void Forget(host::FileHandle handle);
int OpenPath(const std::string& path, DWORD access, DWORD share, DWORD disposition, const char* verb,
             host::FileHandle& handle);

}  // namespace windows_files
