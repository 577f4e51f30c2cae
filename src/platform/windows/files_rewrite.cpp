// Replacing a file's text so that its name holds the whole old text or the
// whole new one at every moment: the new text goes to a fresh file in the
// same directory, which gets the old file's access list, attributes and
// alternate data streams and is renamed over it; or, when every field
// keeps its length, the changed bytes are written in place while Ctrl-C
// and a closed window wait. A symbolic link or junction is followed to the
// file it names, which is rewritten in its own directory; the link stays.
// A read-only file, a file another program holds open for writing or has
// locked, an access refusal and a stream that cannot be carried over are
// DOS error 5 before anything changes.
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

namespace host {

// One rewrite's state, owned by the core's host::Rewrite from BeginRewrite
// (or CreateReplacement) to its Finish call.
struct RewriteRecord {
  std::string target;     // the file that takes the new text
  std::string temporary;  // the new file while it is written
  FileHandle handle = kNoFile;
  bool patching = false;     // fields are written in place: endings wait
  bool splits_links = false;  // the target has other hard links, which keep the old text
};

}  // namespace host

namespace {

using host::RewriteRecord;

constexpr int kNameTries = 100;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The new file and the in-place pass go.
void Discard(RewriteRecord& r) {
  if (r.handle != host::kNoFile) host::Close(r.handle);
  r.handle = host::kNoFile;
  if (!r.temporary.empty()) DeleteFileW(Wide(r.temporary).c_str());
  r.temporary.clear();
  if (r.patching) HoldEnding(false);
  r.patching = false;
}

// The rewrite under way, for the way out of a run that ends half-way (a
// run-time error while the new text is written): its new file goes with
// the run.
RewriteRecord* Underway = nullptr;

struct DiscardAtExit {
  ~DiscardAtExit() {
    if (Underway != nullptr) Discard(*Underway);
  }
} UnderwayDiscarded;

// A record for a new rewrite; one left by a rewrite that never finished
// goes first.
RewriteRecord& StartRecord(host::Rewrite& rewrite) {
  if (Underway != nullptr) {
    Discard(*Underway);
    delete Underway;
  }
  Underway = new RewriteRecord();
  rewrite.record = Underway;
  return *Underway;
}

// The rewrite is over, done or not: its record goes.
void EndRewrite(host::Rewrite& rewrite) {
  if (rewrite.record == nullptr) return;
  Discard(*rewrite.record);
  if (Underway == rewrite.record) Underway = nullptr;
  delete rewrite.record;
  rewrite.record = nullptr;
}

// A new file is deleted when its handle closes until it is complete, so
// that a run ended half-way (killed, or by a closed window) leaves nothing
// behind; where the file system cannot, Discard still deletes it.
void MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = deleted;
  SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// "NAME.quillo-NNNNNN" beside the target, a plain file until TakeOver.
int MakeNewFile(RewriteRecord& r) {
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

// The file a symbolic link or junction led to when `file` was opened, as
// the system names it: the new text is made beside that file and takes
// its name, so that the link stays a link. The "\\?\" form is kept only
// for a path too long without it; `typed` where the system cannot say.
std::string FinalPath(HANDLE file, const std::string& typed) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return typed;
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n + 1);
  }
  std::wstring plain = buffer;
  if (plain.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    plain = L"\\\\" + plain.substr(8);
  } else if (plain.rfind(L"\\\\?\\", 0) == 0) {
    plain = plain.substr(4);
  }
  return Utf8(plain.size() < MAX_PATH ? plain : buffer);
}

// The attributes a file carries over to its new text (read-only is
// refused before a rewrite starts).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool ReadAccessList(const std::wstring& file, std::vector<BYTE>& security) {
  DWORD needed = 0;
  GetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return false;
  security.resize(needed);
  return GetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, security.data(), needed, &needed);
}

// One alternate data stream ("file:name:$DATA") copied whole.
bool CopyStream(const std::wstring& from, const std::wstring& to) {
  const HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  const HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    CloseHandle(in);
    SetLastError(error);
    return false;
  }
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!WriteFile(out, buffer.data(), got, &put, nullptr) || put != got) {
      ok = false;
      break;
    }
  }
  const DWORD error = GetLastError();
  CloseHandle(in);
  if (!CloseHandle(out)) ok = false;
  if (!ok) SetLastError(error == 0 ? ERROR_WRITE_FAULT : error);
  return ok;
}

// The old file's alternate data streams (Zone.Identifier, the notes other
// programs keep) go to the new file. A file system without streams (FAT)
// has none to carry; false, with the last error set, when one cannot be
// carried over.
bool CopyStreams(const std::wstring& old_file, const std::wstring& new_file) {
  WIN32_FIND_STREAM_DATA stream;
  const HANDLE search = FindFirstStreamW(old_file.c_str(), FindStreamInfoStandard, &stream, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_CALL_NOT_IMPLEMENTED;
  }
  bool ok = true;
  do {
    const std::wstring name = stream.cStreamName;  // ":name:$DATA"; "::$DATA" is the text itself
    if (name != L"::$DATA") ok = CopyStream(old_file + name, new_file + name);
  } while (ok && FindNextStreamW(search, &stream));
  const DWORD error = GetLastError();
  FindClose(search);
  if (ok && error != ERROR_HANDLE_EOF) ok = false;
  SetLastError(error);
  return ok;
}

// Gives the new file what guards and goes with the old one: its access
// list, attributes and streams. False when one cannot be carried over:
// the file is then refused rather than left looser or poorer.
bool TakeOver(const std::wstring& old_file, const std::wstring& new_file) {
  std::vector<BYTE> old_list, new_list;
  if (!ReadAccessList(old_file, old_list)) return false;
  // The same list already (both inherit the directory's, as is usual) is
  // left as it is: nothing to carry over.
  if (!ReadAccessList(new_file, new_list) || new_list != old_list) {
    if (!SetFileSecurityW(new_file.c_str(), DACL_SECURITY_INFORMATION, old_list.data())) return false;
  }
  if (!CopyStreams(old_file, new_file)) return false;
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
int PutInPlace(RewriteRecord& r) {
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
    Failed("keep the access rights and streams of", r.target, GetLastError());
    Discard(r);
    return kAccessDenied;
  }
  if (!MoveFileExW(temporary.c_str(), target.c_str(), replaces ? MOVEFILE_REPLACE_EXISTING : 0)) {
    const int error = Failed("replace", r.target, GetLastError());
    Discard(r);
    return error;
  }
  r.temporary.clear();
  Discard(r);
  if (r.splits_links) NoteSplitLinks(r.target);
  return 0;
}

// True when the file has names besides this one (hard links).
bool HasOtherLinks(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileInformationByHandle(file, &information) && information.nNumberOfLinks > 1;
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
  rewrite.record = nullptr;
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
  const std::string target = FinalPath(file, path);
  const bool splits_links = HasOtherLinks(file);
  const int error = Adopt(file, path, rewrite.old_file);
  if (error != 0) return error;
  RewriteRecord& r = StartRecord(rewrite);
  r.target = target;
  r.splits_links = splits_links;
  rewrite.in_place = true;
  return 0;
}

int CreateNewText(Rewrite& rewrite) {
  RewriteRecord& r = *rewrite.record;
  const int error = MakeNewFile(r);
  if (error == 0) rewrite.new_file = r.handle;
  return error;
}

int WriteNewText(Rewrite& rewrite, const void* buffer, uint32_t count) { return Write(rewrite.new_file, buffer, count); }

int FinishRewrite(Rewrite& rewrite) {
  Close(rewrite.old_file);  // the lock goes with the handle
  rewrite.old_file = kNoFile;
  rewrite.new_file = kNoFile;
  const int error = PutInPlace(*rewrite.record);
  EndRewrite(rewrite);
  return error;
}

int StartInPlace(Rewrite& rewrite) {
  HoldEnding(true);
  rewrite.record->patching = true;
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
  EndRewrite(rewrite);
  return error;
}

// MAKEHELP's file: a link of that name is replaced, never followed.
int CreateReplacement(Rewrite& rewrite) {
  rewrite.record = nullptr;
  rewrite.new_file = kNoFile;
  NoteFileOperation();
  const std::string path = StdText(DiskName(rewrite.name));
  bool splits_links = false;
  if (GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (const int refused = Refusal("replace", path)) return refused;
    // The name itself is replaced, a link never followed.
    const HANDLE old = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (old != INVALID_HANDLE_VALUE) {
      splits_links = HasOtherLinks(old);
      CloseHandle(old);
    }
  } else {
    std::string dir;
    if (const DWORD error = MakeLocationFor(path, dir)) return Failed("create directory", dir, error);
  }
  RewriteRecord& r = StartRecord(rewrite);
  r.target = path;
  r.splits_links = splits_links;
  const int error = MakeNewFile(r);
  if (error != 0) {
    EndRewrite(rewrite);
    return error;
  }
  rewrite.new_file = r.handle;
  return 0;
}

int FinishReplacement(Rewrite& rewrite) {
  rewrite.new_file = kNoFile;
  const int error = PutInPlace(*rewrite.record);
  EndRewrite(rewrite);
  return error;
}

}  // namespace host
