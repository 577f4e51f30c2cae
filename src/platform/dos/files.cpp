// The DOS host's file services: INT 21h handle functions, whose carry flag
// and AX give the DOS error code.
#include "platform/files.h"

#include "platform/codes.h"
#include "platform/dos/dos_calls.h"
#include "platform/paths.h"

namespace {

// Find first: read-only, hidden, system and archive files, no directories.
constexpr uint16_t kFileMask = 0x27;

// A name as DOS takes it: ASCIIZ in the data segment.
struct DosName {
  char text[ShortString::kCapacity + 1];
  explicit DosName(const ShortString& name) {
    int i = 0;
    for (; i < name.Length(); ++i) text[i] = static_cast<char>(name[i]);
    text[i] = '\0';
  }
  uint16_t Offset() const { return dos::Offset(text); }
};

int Result(const dos::Regs& r) { return r.carry ? r.ax : 0; }

int OpenHandle(const ShortString& name, uint8_t mode, host::FileHandle& handle) {
  const DosName dos_name(name);
  const dos::Regs r = dos::Dos(static_cast<uint16_t>(0x3D00 | mode), dos_name.Offset());
  if (!r.carry) handle = static_cast<host::FileHandle>(r.ax);
  return Result(r);
}

}  // namespace

namespace host {

// A drive letter ends the directory; DOS names are 8.3 (the extension's "."
// counted), a directory at most 67 characters and a path 79.
const PathRules kPathRules = {true, 79, 67, 8, 4};

// "/" in a DATENAME argument only ends the name prefix.
bool SlashSeparatesDirectories() { return false; }

bool FindFirst(const ShortString& pattern) {
  const DosName dos_name(pattern);
  return !dos::Dos(0x4E00, dos_name.Offset(), kFileMask).carry;
}

// DOS matches names without regard to case and keeps them in capitals.
ShortString DiskName(const ShortString& name) { return name; }

int OpenRead(const ShortString& name, FileHandle& handle) { return OpenHandle(name, 0x00, handle); }

int OpenAppend(const ShortString& name, FileHandle& handle) {
  const int result = OpenHandle(name, 0x01, handle);
  if (result != 0) return result;
  const dos::Regs r = dos::Dos(0x4202, 0, 0, static_cast<uint16_t>(handle));
  if (r.carry) Close(handle);
  return Result(r);
}

int Create(const ShortString& name, FileHandle& handle, bool exclusive) {
  const DosName dos_name(name);
  // Function 5Bh creates only where no file of the name exists.
  const dos::Regs r = dos::Dos(exclusive ? 0x5B00 : 0x3C00, dos_name.Offset(), 0);
  if (!r.carry) handle = static_cast<FileHandle>(r.ax);
  if (r.carry && r.ax == kFileExists) return kAccessDenied;
  return Result(r);
}

// A DOS call moves at most 64 KB less a byte; no caller asks for more.
int Read(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  const dos::Regs r =
      dos::Dos(0x3F00, dos::Offset(buffer), static_cast<uint16_t>(count), static_cast<uint16_t>(handle));
  if (!r.carry) got = r.ax;
  return Result(r);
}

int Write(FileHandle handle, const void* buffer, uint32_t count) {
  // A write of zero bytes would cut the file at its position.
  if (count == 0) return 0;
  const dos::Regs r =
      dos::Dos(0x4000, dos::Offset(buffer), static_cast<uint16_t>(count), static_cast<uint16_t>(handle));
  if (r.carry) return r.ax;
  return r.ax == count ? 0 : kWriteError;
}

int Seek(FileHandle handle, uint64_t offset) {
  const uint32_t at = static_cast<uint32_t>(offset);
  return Result(dos::Dos(0x4200, static_cast<uint16_t>(at), static_cast<uint16_t>(at >> 16),
                         static_cast<uint16_t>(handle)));
}

// The DOS program never patches a file in place.
int WriteAt(FileHandle, uint64_t, const void*, uint32_t) { return kAccessDenied; }
int WriteFieldsAt(Rewrite&, const FieldPlace*, uint32_t, const uint8_t* const[2], const uint16_t[2]) {
  return kAccessDenied;
}

int Close(FileHandle handle) { return Result(dos::Dos(0x3E00, 0, 0, static_cast<uint16_t>(handle))); }

int Rename(const ShortString& from, const ShortString& to) {
  // Not every DOS refuses an existing target (DOSBox replaces it).
  if (FindFirst(to)) return kAccessDenied;
  const DosName old_name(from);
  const DosName new_name(to);
  dos::Regs r;
  r.ax = 0x5600;
  r.dx = old_name.Offset();
  r.di = new_name.Offset();
  dos::Interrupt<0x21>(r);
  return Result(r);
}

int Delete(const ShortString& name) {
  const DosName dos_name(name);
  return Result(dos::Dos(0x4100, dos_name.Offset()));
}

bool RewritesInPlace() { return false; }

// The DOS way of replacing a file: the old one renamed away, the new one
// created under the old name, the old one deleted at the end.
int BeginRewrite(Rewrite& rewrite) {
  rewrite.in_place = false;
  rewrite.new_file = kNoFile;
  if (rewrite.old_place.Empty()) return kPathNotFound;
  const int result = Rename(rewrite.name, rewrite.old_place);
  if (result != 0) return result;
  return OpenRead(rewrite.old_place, rewrite.old_file);
}

int CreateNewText(Rewrite& rewrite) { return Create(rewrite.name, rewrite.new_file, true); }

int FinishRewrite(Rewrite& rewrite) {
  int result = Close(rewrite.new_file);
  if (result == 0) result = Close(rewrite.old_file);
  if (result == 0) result = Delete(rewrite.old_place);
  return result;
}

int WriteNewText(Rewrite& rewrite, const void* buffer, uint32_t count) {
  return Write(rewrite.new_file, buffer, count);
}

int StartInPlace(Rewrite&) { return kAccessDenied; }
int FinishInPlace(Rewrite& rewrite) { return Close(rewrite.old_file); }

int CreateReplacement(Rewrite& rewrite) { return Create(rewrite.name, rewrite.new_file, false); }
int FinishReplacement(Rewrite& rewrite) { return Close(rewrite.new_file); }

}  // namespace host
