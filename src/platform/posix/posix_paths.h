// What the POSIX file services share: a DOS name as a host path found on
// disk, errno as a DOS error code, a descriptor as a DOS handle.
#pragma once

#include <string>

#include "platform/files.h"

namespace posix_files {

// The name with "/" for "\", each part in the spelling on disk: the typed
// spelling where it exists, else a part that matches it without regard to
// case (ASCII letters only); parts not found stay as given.
std::string DiskPath(const ShortString& name);
// The parent of `path` with its trailing '/', "" for the working directory.
std::string DirectoryPart(const std::string& path);
// A missing file: error 2 when its directory is there, else 3.
int NotFound(const std::string& path);
int DosError(int error, const std::string& path);
// A failure, noted for the line for people, as its DOS error code.
int Failed(const std::string& verb, const std::string& path, int error);
// The descriptor as a handle, or DOS error 4 (closing it) when it is
// beyond what a 16-bit handle holds.
int Opened(int fd, const std::string& verb, const std::string& path, host::FileHandle& handle);

}  // namespace posix_files
