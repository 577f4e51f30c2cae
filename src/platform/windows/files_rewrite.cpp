// Replacing a file's text so that its name holds the whole old text or the
// whole new one at every moment: the new text goes to a fresh file in the
// same directory, put in the old one's place with ReplaceFileW, which
// keeps the old file's security, attributes, streams and creation time; or,
// when every field keeps its length, the changed bytes are written in
// place while Ctrl-C and a closed window wait. A read-only file, a file
// another program holds open for writing or has locked, and an access
// refusal are DOS error 5 before anything changes.
#include <string>

#include "platform/codes.h"
#include "platform/common/text_conversion.h"
#include "platform/files.h"
#include "platform/windows/files_internal.h"
#include "platform/windows/windows_internal.h"

using windows_files::Adopt;
using windows_files::Failed;
using windows_files::Win32;

namespace {

constexpr int kNameTries = 100;
constexpr uint64_t kTextShift = 63;
constexpr uint64_t kOffsetBits = ~(uint64_t{1} << kTextShift);

// The new file while it is written: its name, and the one it will take.
struct Replacement {
  std::string target;
  std::string temporary;
  host::FileHandle handle = host::kNoFile;
};

Replacement Pending;

// Throws the new file away.
void Discard(Replacement& r) {
  if (r.handle != host::kNoFile) host::Close(r.handle);
  if (!r.temporary.empty()) DeleteFileW(Wide(r.temporary).c_str());
  r = Replacement();
}

// A run that ends half-way takes the new file with it on its way out.
struct DiscardAtExit {
  ~DiscardAtExit() { Discard(Pending); }
} PendingDiscarded;

// "NAME.quillo-NNNNNN" beside the target, a plain file: ReplaceFileW gives
// it the old file's attributes as it takes the name.
int MakeNewFile(Replacement& r) {
  const std::string dir = windows_files::DirectoryPart(r.target);
  const std::string entry = r.target.substr(dir.size());
  static unsigned counter = 0;
  for (int i = 0; i < kNameTries; ++i) {
    const unsigned noise = GetCurrentProcessId() * 2654435761u + GetTickCount() * 40503u + ++counter * 977u;
    const std::string name = dir + entry + ".quillo-" + std::to_string(noise % 1000000u);
    const HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return Failed("create a file in", dir.empty() ? "." : dir, GetLastError());
    }
    r.temporary = name;
    return Adopt(file, name, r.handle);
  }
  return Failed("create a file in", dir.empty() ? "." : dir, ERROR_FILE_EXISTS);
}

// ReplaceFileW wants whole paths: a bare name is refused (error 267).
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return wide;
  full.resize(got);
  return full;
}

// Closes the new file and puts it under the target's name: ReplaceFileW
// over an existing file, a rename that never replaces where there is none.
int PutInPlace(Replacement& r) {
  const int closed = host::Close(r.handle);
  r.handle = host::kNoFile;
  if (closed != 0) {
    Discard(r);
    return kWriteError;
  }
  const std::wstring target = FullPath(r.target);
  const std::wstring temporary = FullPath(r.temporary);
  bool done;
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    done = ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr);
  } else {
    done = MoveFileExW(temporary.c_str(), target.c_str(), 0);
  }
  if (!done) {
    const int error = Failed("replace", r.target, GetLastError());
    Discard(r);
    return error;
  }
  r.temporary.clear();
  Discard(r);
  return 0;
}

// A file that cannot be rewritten is refused before anything changes.
int Refusal(const std::string& verb, const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed(verb, path, GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Failed(verb, path, ERROR_DIRECTORY);
  if (attributes & FILE_ATTRIBUTE_READONLY) return Failed(verb, path, ERROR_ACCESS_DENIED);
  return 0;
}

}  // namespace

namespace host {

int BeginRewrite(Rewrite& rewrite) {
  rewrite.old_file = kNoFile;
  rewrite.new_file = kNoFile;
  rewrite.in_place = false;
  Discard(Pending);
  NoteFileOperation();
  const std::string path = StdText(DiskName(rewrite.name));
  if (const int refused = Refusal("open", path)) return refused;
  // Others may read it meanwhile, never write it: a file another program
  // has open for writing is a sharing violation here, DOS error 5.
  const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed("open", path, GetLastError());
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return Failed("open", path, ERROR_ACCESS_DENIED);
  }
  // A range another program locked would fail half-way through: the whole
  // file is locked here first, or refused.
  OVERLAPPED whole = {};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return Failed("open", path, error);
  }
  const int error = Adopt(file, path, rewrite.old_file);
  if (error != 0) return error;
  Pending.target = path;
  rewrite.in_place = true;
  return 0;
}

int CreateNewText(Rewrite& rewrite) {
  const int error = MakeNewFile(Pending);
  if (error == 0) rewrite.new_file = Pending.handle;
  return error;
}

int WriteNewText(Rewrite& rewrite, const void* buffer, uint32_t count) { return Write(rewrite.new_file, buffer, count); }

int FinishRewrite(Rewrite& rewrite) {
  Close(rewrite.old_file);  // the lock goes with the handle
  rewrite.old_file = kNoFile;
  rewrite.new_file = kNoFile;
  return PutInPlace(Pending);
}

int StartInPlace(Rewrite&) {
  HoldEnding(true);
  return 0;
}

int WriteFieldsAt(FileHandle handle, const uint64_t* places, uint32_t count, const uint8_t* const texts[2],
                  const uint16_t lengths[2]) {
  NoteFileOperation();
  if (count == 0) return 0;
  // In place never grows the file; the places rise, so the last ends last.
  LARGE_INTEGER size;
  const uint64_t last = places[count - 1];
  if (!GetFileSizeEx(Win32(handle), &size) ||
      (last & kOffsetBits) + lengths[last >> kTextShift] > static_cast<uint64_t>(size.QuadPart)) {
    return kWriteError;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned text = static_cast<unsigned>(places[i] >> kTextShift);
    const int error = WriteAt(handle, places[i] & kOffsetBits, texts[text], lengths[text]);
    if (error != 0) return error;
  }
  return 0;
}

int FinishInPlace(Rewrite& rewrite) {
  const int error = Close(rewrite.old_file);
  rewrite.old_file = kNoFile;
  Discard(Pending);
  HoldEnding(false);
  return error;
}

int CreateReplacement(const ShortString& name, FileHandle& handle) {
  Discard(Pending);
  NoteFileOperation();
  const std::string path = StdText(DiskName(name));
  if (GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (const int refused = Refusal("replace", path)) return refused;
  } else {
    std::string dir;
    if (const DWORD error = MakeLocationFor(path, dir)) return Failed("create directory", dir, error);
  }
  Pending.target = path;
  const int error = MakeNewFile(Pending);
  if (error == 0) handle = Pending.handle;
  return error;
}

int FinishReplacement(FileHandle) { return PutInPlace(Pending); }

}  // namespace host
