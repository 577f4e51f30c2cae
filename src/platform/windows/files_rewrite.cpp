// Replacing a file's text so that its name holds the whole old text or the
// whole new one at every moment: the new text goes to a fresh file in the
// same directory, which gets the old file's access list and attributes and
// is renamed over it; or,
// when every field keeps its length, the changed bytes are written in
// place while Ctrl-C and a closed window wait. A read-only file, a file
// another program holds open for writing or has locked, and an access
// refusal are DOS error 5 before anything changes.
#include <string>
#include <vector>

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

// A new file is deleted when its handle closes until it is complete, so
// that a run ended half-way (killed, or by a closed window) leaves nothing
// behind; where the file system cannot, Discard still deletes it.
void MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = deleted;
  SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// "NAME.quillo-NNNNNN" beside the target, a plain file until TakeOver.
int MakeNewFile(Replacement& r) {
  const std::string dir = windows_files::DirectoryPart(r.target);
  const std::string entry = r.target.substr(dir.size());
  static unsigned counter = 0;
  for (int i = 0; i < kNameTries; ++i) {
    const unsigned noise = GetCurrentProcessId() * 2654435761u + GetTickCount() * 40503u + ++counter * 977u;
    const std::string name = dir + entry + ".quillo-" + std::to_string(noise % 1000000u);
    const HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return Failed("create a file in", dir.empty() ? "." : dir, GetLastError());
    }
    r.temporary = name;
    MarkForDeletion(file, true);
    return Adopt(file, name, r.handle);
  }
  return Failed("create a file in", dir.empty() ? "." : dir, ERROR_FILE_EXISTS);
}

// The attributes a file carries over to its new text (read-only is
// refused before a rewrite starts).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the new file what guards the old one: its access list and its
// attributes. False when the access list cannot be carried over: the
// file is then refused rather than left looser.
bool ReadAccessList(const std::wstring& file, std::vector<BYTE>& security) {
  DWORD needed = 0;
  GetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return false;
  security.resize(needed);
  return GetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, security.data(), needed, &needed);
}

bool TakeOver(const std::wstring& old_file, const std::wstring& new_file) {
  std::vector<BYTE> old_list, new_list;
  if (!ReadAccessList(old_file, old_list)) return false;
  // The same list already (both inherit the directory's, as is usual) is
  // left as it is: nothing to carry over.
  if (!ReadAccessList(new_file, new_list) || new_list != old_list) {
    if (!SetFileSecurityW(new_file.c_str(), DACL_SECURITY_INFORMATION, old_list.data())) return false;
  }
  const DWORD attributes = GetFileAttributesW(old_file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) != 0) {
    SetFileAttributesW(new_file.c_str(), attributes & kKeptAttributes);
  }
  return true;
}

// Closes the new file and puts it under the target's name with one
// rename, which replaces the old file where there is one: the name holds
// the old text or the new one at every moment, a kill included.
// (ReplaceFileW, which would also keep the old file's streams, moves the
// old file away first and the new one in after: a run ended between the
// two would leave neither under the name.)
int PutInPlace(Replacement& r) {
  MarkForDeletion(Win32(r.handle), false);
  const int closed = host::Close(r.handle);
  r.handle = host::kNoFile;
  if (closed != 0) {
    Discard(r);
    return kWriteError;
  }
  const std::wstring target = Wide(r.target);
  const std::wstring temporary = Wide(r.temporary);
  const bool replaces = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (replaces && !TakeOver(target, temporary)) {
    const int error = Failed("keep the access rights of", r.target, GetLastError());
    Discard(r);
    return error;
  }
  if (!MoveFileExW(temporary.c_str(), target.c_str(), replaces ? MOVEFILE_REPLACE_EXISTING : 0)) {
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

bool RewritesInPlace() { return true; }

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

int WriteFieldsAt(Rewrite& rewrite, const FieldPlace* places, uint32_t count, const uint8_t* const texts[2],
                  const uint16_t lengths[2]) {
  NoteFileOperation();
  if (count == 0) return 0;
  const FileHandle handle = rewrite.old_file;
  // In place never grows the file; the places rise, so the last ends last.
  LARGE_INTEGER size;
  const FieldPlace last = places[count - 1];
  if (!GetFileSizeEx(Win32(handle), &size) ||
      last.Offset() + lengths[last.Text()] > static_cast<uint64_t>(size.QuadPart)) {
    return kWriteError;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned text = places[i].Text();
    const int error = WriteAt(handle, places[i].Offset(), texts[text], lengths[text]);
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

int CreateReplacement(Rewrite& rewrite) {
  Discard(Pending);
  NoteFileOperation();
  const std::string path = StdText(DiskName(rewrite.name));
  if (GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (const int refused = Refusal("replace", path)) return refused;
  } else {
    std::string dir;
    if (const DWORD error = MakeLocationFor(path, dir)) return Failed("create directory", dir, error);
  }
  Pending.target = path;
  const int error = MakeNewFile(Pending);
  if (error == 0) rewrite.new_file = Pending.handle;
  return error;
}

int FinishReplacement(Rewrite& rewrite) {
  rewrite.new_file = kNoFile;
  return PutInPlace(Pending);
}

}  // namespace host
