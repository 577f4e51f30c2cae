// Files with DOS meaning on Windows: names are UTF-8 host paths with "\" or
// "/", matched without regard to case by the file system itself; the
// existence test takes wildcards; a rename never replaces; and every
// failure is a DOS error code. Handles are small numbers naming Win32
// handles, as DOS handles were.
#include "platform/windows/files_internal.h"

#include <string>
#include <vector>

#include "platform/codes.h"
#include "platform/common/text_conversion.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/windows/windows_internal.h"

namespace {

// DOS gave the first file of a program handle 5 (0-4 are the standard ones).
constexpr int kFirstHandle = 5;

// Slot i holds the Win32 handle behind DOS handle i + 5, and INVALID_HANDLE_VALUE marks a free
// slot. The vector is never destroyed, so files can still be closed while static objects are being
// torn down.
std::vector<HANDLE>& Handles() {
  static std::vector<HANDLE>* handles = new std::vector<HANDLE>;
  return *handles;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()); }

// The failure value has all bits set, the directory bit among them, so it must be ruled out first.
bool IsDirectory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

namespace windows_files {

// Keeps the final separator or drive colon: "C:\a\b.txt" gives "C:\a\", "C:b.txt" gives "C:", and
// a bare name gives an empty string.
std::string DirectoryPart(const std::string& path) {
  const size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// Tells a missing file from a missing directory, which have separate DOS codes. A bare name lies
// in the current directory, so there only the file can be missing.
int NotFound(const std::string& path) {
  const std::string dir = DirectoryPart(path);
  if (dir.empty()) return kFileNotFound;
  return IsDirectory(Attributes(dir)) ? kFileNotFound : kPathNotFound;
}

// `path` matters only for ERROR_FILE_NOT_FOUND, where the directory is looked up to choose the
// code.
int DosError(DWORD error, const std::string& path) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return NotFound(path);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooManyOpenFiles;
    case ERROR_INVALID_HANDLE: return kInvalidHandle;
    case ERROR_NOT_SAME_DEVICE: return kNotSameDevice;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kWriteError;
    case ERROR_CRC:
    case ERROR_READ_FAULT: return kReadError;
    // ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION,
    // ERROR_WRITE_PROTECT, ERROR_ALREADY_EXISTS (183), ERROR_FILE_EXISTS, ...
    default: return kAccessDenied;
  }
}

// Records the failure for ReportFileFailure and gives the DOS code to return. The error comes in
// as a value because the lookup in DosError can change GetLastError.
int Failed(const std::string& verb, const std::string& path, DWORD error) {
  NoteFileFailure(verb, path, error);
  return DosError(error, path);
}

// Takes ownership of `file`: it goes into the lowest free slot, or is closed when no number is
// left. The first file gets slot 0 and so handle 5, and a closed file's number is used again.
int Adopt(HANDLE file, const std::string& path, host::FileHandle& handle) {
  std::vector<HANDLE>& handles = Handles();
  size_t slot = 0;
  while (slot < handles.size() && handles[slot] != INVALID_HANDLE_VALUE) ++slot;
  // Handles are 16-bit signed, so slot 32762, handle 32767, is the last one.
  if (slot + kFirstHandle > INT16_MAX) {
    CloseHandle(file);
    return Failed("open", path, ERROR_TOO_MANY_OPEN_FILES);
  }
  if (slot == handles.size()) handles.push_back(INVALID_HANDLE_VALUE);
  handles[slot] = file;
  handle = static_cast<host::FileHandle>(slot + kFirstHandle);
  NoteFileOpened(handle, path);
  return 0;
}

// Gives INVALID_HANDLE_VALUE for the standard handles 0-4, a number never given out and a closed
// file alike; callers turn that into kInvalidHandle.
HANDLE Win32(host::FileHandle handle) {
  const std::vector<HANDLE>& handles = Handles();
  const int slot = handle - kFirstHandle;
  if (slot < 0 || static_cast<size_t>(slot) >= handles.size()) return INVALID_HANDLE_VALUE;
  return handles[static_cast<size_t>(slot)];
}

// Frees the number without closing the Win32 handle, which Close does beforehand. The vector keeps
// its length, so the other handles keep their slots.
void Forget(host::FileHandle handle) {
  std::vector<HANDLE>& handles = Handles();
  const int slot = handle - kFirstHandle;
  if (slot >= 0 && static_cast<size_t>(slot) < handles.size()) handles[static_cast<size_t>(slot)] = INVALID_HANDLE_VALUE;
  NoteFileClosed(handle);
}

// Only a file on disk is a DOS file: no directory, console, pipe or device.
// A file another program has open without sharing for a moment (a virus
// scanner looking at a new file, a run of ours creating the log) is
// waited for, up to a second of real time, before the open is refused.
int OpenPath(const std::string& path, DWORD access, DWORD share, DWORD disposition, const char* verb,
             host::FileHandle& handle) {
  constexpr int kSharingTries = 40;
  constexpr DWORD kSharingWaitMs = 25;
  if (disposition == CREATE_NEW || disposition == CREATE_ALWAYS) {
    std::string dir;
    if (const DWORD error = MakeLocationFor(path, dir)) return Failed("create directory", dir, error);
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 1;; ++tries) {
    file = CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || tries == kSharingTries) break;
    Sleep(kSharingWaitMs);
  }
  if (file == INVALID_HANDLE_VALUE) return Failed(verb, path, GetLastError());
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return Failed(verb, path, ERROR_ACCESS_DENIED);
  }
  return Adopt(file, path, handle);
}

}  // namespace windows_files

using windows_files::Failed;
using windows_files::OpenPath;
using windows_files::Win32;

namespace {

// For readers: others may write, rename or delete the file while it is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string HostPath(const ShortString& name) { return StdText(name); }

bool IsRegularFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

namespace host {

// Drive letters end a directory, as on DOS; Windows' long names take none
// of DOS's widths.
const PathRules kPathRules = {true, ShortString::kCapacity, ShortString::kCapacity, ShortString::kCapacity,
                              ShortString::kCapacity};

bool SlashSeparatesDirectories() { return true; }

// A plain name is answered from its attributes; a pattern is searched until an entry that is not a
// directory turns up. A path ending in a separator names no file and gives false.
bool FindFirst(const ShortString& pattern) {
  const std::string path = HostPath(pattern);
  const std::string last = path.substr(windows_files::DirectoryPart(path).size());
  if (last.empty()) return false;
  if (last.find_first_of("*?") == std::string::npos) return IsRegularFile(Attributes(path));
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Wide(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  // FindFirstFileW has already filled in the first entry, so it is tested before the next is
  // fetched.
  do {
    any = !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  } while (!any && FindNextFileW(search, &found));
  FindClose(search);
  return any;
}

// Each part as the directory spells it, where it exists.
ShortString DiskName(const ShortString& name) {
  const std::string path = HostPath(name);
  std::string done;
  size_t start = 0;
  // The drive and leading separators are copied as typed, since they are not directory entries to
  // look up.
  if (path.size() >= 2 && path[1] == ':') start = 2;
  while (start < path.size() && (path[start] == '\\' || path[start] == '/')) ++start;
  done = path.substr(0, start);
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    const bool last = end == std::string::npos;
    if (last) end = path.size();
    std::string part = path.substr(start, end - start);
    // Searching for "." or ".." would not give back the same text, and a wildcard would be
    // replaced by the first match.
    if (!part.empty() && part != "." && part != ".." && part.find_first_of("*?") == std::string::npos) {
      WIN32_FIND_DATAW found;
      const HANDLE search = FindFirstFileW(Wide(done + part).c_str(), &found);
      // One part not found gives back the whole name as typed, without the parts already
      // respelled.
      if (search == INVALID_HANDLE_VALUE) return name;
      FindClose(search);
      part = Utf8(found.cFileName);
    }
    done += part;
    if (last) break;
    done += path[end];
    start = end + 1;
  }
  return Short(done);
}

int OpenRead(const ShortString& name, FileHandle& handle) {
  // Clears the previous failure, so that a later report cannot name a file from an earlier
  // operation.
  NoteFileOperation();
  return OpenPath(HostPath(name), GENERIC_READ, kShareAll, OPEN_EXISTING, "open", handle);
}

int OpenAppend(const ShortString& name, FileHandle& handle) {
  NoteFileOperation();
  // FILE_APPEND_DATA alone: every write lands at the end, as O_APPEND.
  return OpenPath(HostPath(name), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  OPEN_EXISTING, "open", handle);
}

// Others may write the new file too, as on the other hosts: runs that log
// at once append to the log one of them is just creating.
int Create(const ShortString& name, FileHandle& handle, bool exclusive) {
  NoteFileOperation();
  return OpenPath(HostPath(name), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  exclusive ? CREATE_NEW : CREATE_ALWAYS, "create", handle);
}

// At the end of the file this succeeds with `got` 0, so callers must look at `got` as well as the
// result.
int Read(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
  NoteFileOperation();
  got = 0;
  const HANDLE file = Win32(handle);
  // An unknown handle records no failure, so no file line follows the run-time error.
  if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
  DWORD n = 0;
  if (!ReadFile(file, buffer, count, &n, nullptr)) {
    NoteHandleFailure("read", handle, GetLastError());
    return kReadError;
  }
  got = n;
  return 0;
}

int Write(FileHandle handle, const void* buffer, uint32_t count) {
  NoteFileOperation();
  const HANDLE file = Win32(handle);
  if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
  const char* p = static_cast<const char*>(buffer);
  while (count > 0) {
    DWORD n = 0;
    // A write that succeeds but takes no bytes counts as a failure; otherwise the loop would never
    // end.
    if (!WriteFile(file, p, count, &n, nullptr) || n == 0) {
      NoteHandleFailure("write", handle, n == 0 && GetLastError() == 0 ? ERROR_HANDLE_DISK_FULL : GetLastError());
      return kWriteError;
    }
    p += n;
    count -= n;
  }
  return 0;
}

int Seek(FileHandle handle, uint64_t offset) {
  NoteFileOperation();
  const HANDLE file = Win32(handle);
  if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) ? 0 : kReadError;
}

// An offset write moves a synchronous handle's position: it is put back.
int WriteAt(FileHandle handle, uint64_t offset, const void* buffer, uint32_t count) {
  NoteFileOperation();
  const HANDLE file = Win32(handle);
  if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
  LARGE_INTEGER zero = {}, position = {};
  if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return kWriteError;
  const char* p = static_cast<const char*>(buffer);
  int result = 0;
  while (count > 0) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    if (!WriteFile(file, p, count, &n, &at) || n == 0) {
      NoteHandleFailure("write", handle, GetLastError());
      result = kWriteError;
      break;
    }
    p += n;
    offset += n;
    count -= n;
  }
  SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  return result;
}

int Close(FileHandle handle) {
  NoteFileOperation();
  const HANDLE file = Win32(handle);
  if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
  const bool closed = CloseHandle(file);
  if (!closed) NoteHandleFailure("close", handle, GetLastError());
  // Must follow NoteHandleFailure, which finds the path by handle, and Forget drops that entry.
  // The number is freed even if closing failed.
  windows_files::Forget(handle);
  return closed ? 0 : kWriteError;
}

// MoveFileExW without MOVEFILE_REPLACE_EXISTING never replaces a file:
// error 183 (already exists) is DOS error 5.
int Rename(const ShortString& from, const ShortString& to) {
  NoteFileOperation();
  const std::string source = HostPath(from);
  const std::string target = HostPath(to);
  // Without MOVEFILE_COPY_ALLOWED, moving a file to another volume fails and gives kNotSameDevice.
  if (MoveFileExW(Wide(source).c_str(), Wide(target).c_str(), 0)) return 0;
  // Kept before Attributes is called, since that can overwrite it.
  const DWORD error = GetLastError();
  // "Not found" can mean the source or the target's directory. If the source is missing the
  // message names it alone; otherwise it names both and the code is worked out from the target.
  if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
      Attributes(source) == INVALID_FILE_ATTRIBUTES) {
    return Failed("rename", source, error);
  }
  return Failed("rename " + source + " to", target, error);
}

// Windows refuses a directory or a read-only file here, and both come back as kAccessDenied.
int Delete(const ShortString& name) {
  NoteFileOperation();
  const std::string path = HostPath(name);
  if (DeleteFileW(Wide(path).c_str())) return 0;
  return Failed("delete", path, GetLastError());
}

}  // namespace host
