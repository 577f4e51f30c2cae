// The host's file services with DOS meaning: names are matched without
// regard to case, results are DOS error codes (0 = success; the codes are
// named in platform/codes.h).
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
// Opens an existing file for writing at its end. A symbolic link on the
// way is followed only when it belongs to the user running the program.
int OpenAppend(const ShortString& name, FileHandle& handle);
// Creates an empty file, replacing one of that name; with `exclusive` the
// name must be free, and a symbolic link is never followed.
int Create(const ShortString& name, FileHandle& handle, bool exclusive);
int Read(FileHandle handle, void* buffer, uint32_t count, uint32_t& got);
int Write(FileHandle handle, const void* buffer, uint32_t count);
// Moves the position of `handle` to byte `offset` of its file.
int Seek(FileHandle handle, uint64_t offset);
// Writes at byte `offset` of the file, wherever its position is.
int WriteAt(FileHandle handle, uint64_t offset, const void* buffer, uint32_t count);
int Close(FileHandle handle);
// Never replaces an existing target (DOS error 5 then).
int Rename(const ShortString& from, const ShortString& to);
int Delete(const ShortString& name);

// Replacing the text of an existing file (stamping). The name holds the
// whole old text or the whole new one at every moment where the host can
// promise it: the POSIX host writes the new text to a fresh file beside
// the old one and renames it over the old one, or lets the old file be
// patched in place; the DOS host renames the old file away, creates the
// new one and deletes the old one at the end.
// The host keeps everything else of one rewrite (the new file, its
// directory, the signals held while the file is patched) in a record of
// its own that `record` owns from BeginRewrite (or CreateReplacement) to
// the Finish call; a host without such state leaves it null.
struct RewriteRecord;
struct Rewrite {
  ShortString name;       // the file as the file system spells it
  ShortString old_place;  // DOS: the name the old text has meanwhile
  FileHandle old_file;    // the old text, read from its start
  FileHandle new_file;    // after CreateNewText
  bool in_place;          // old_file may be written in place (WriteAt)
  RewriteRecord* record = nullptr;
  // Set by CreateNewText on a host that can copy between its files inside
  // the system: appends up to `count` bytes of the old file from byte
  // `offset` (to its end, at most) to the new text and gives how many it
  // appended; fewer where the system would not, the rest then goes by
  // Read and WriteNewText. The old file's position stays. Null elsewhere.
  uint64_t (*copy_old)(Rewrite& rewrite, uint64_t offset, uint64_t count) = nullptr;
  // Set by BeginRewrite on a host with scratch room for the places of the
  // fields that change in place, beyond what the program keeps in its own
  // memory: `spill` appends bytes, `read_spill` reads them back from the
  // first, in order. Null elsewhere.
  int (*spill)(Rewrite& rewrite, const uint8_t* bytes, uint32_t count) = nullptr;
  int (*read_spill)(Rewrite& rewrite, uint8_t* buffer, uint32_t count, uint32_t& got) = nullptr;
};
// Whether a rewrite of this host may ever be in place. The DOS host never
// patches in place, and its program then leaves that way out altogether.
bool RewritesInPlace();
// Opens the old text. A file the user may not write, and anything but a
// regular file, is refused with DOS error 5 before anything changes; a
// symbolic link is followed to its file.
int BeginRewrite(Rewrite& rewrite);
// Makes the new file for the new text.
int CreateNewText(Rewrite& rewrite);
// Appends to the new text.
int WriteNewText(Rewrite& rewrite, const void* buffer, uint32_t count);
// Puts the new text in the old one's place; closes both files.
int FinishRewrite(Rewrite& rewrite);
// Between these two the old file is written in place; a request to end
// the program waits until the last write is done.
int StartInPlace(Rewrite& rewrite);
int FinishInPlace(Rewrite& rewrite);

// Which of the two texts a field written in place takes.
enum class FieldKind : uint8_t { kDate = 0, kTime = 1 };

// Where a field's new text goes when fields are written in place: its
// byte offset in the file and its kind, in one 64-bit word (the kind in
// the top bit), so that a batch of many takes little room.
class FieldPlace {
 public:
  FieldPlace() = default;
  constexpr FieldPlace(uint64_t offset, FieldKind kind)
      : bits_(offset | static_cast<uint64_t>(kind) << kKindShift) {}
  constexpr uint64_t Offset() const { return bits_ & kOffsetMask; }
  constexpr FieldKind Kind() const { return static_cast<FieldKind>(bits_ >> kKindShift); }
  // The index of its text among {date, time}.
  constexpr unsigned Text() const { return static_cast<unsigned>(bits_ >> kKindShift); }

 private:
  static constexpr int kKindShift = 63;
  static constexpr uint64_t kOffsetMask = (uint64_t{1} << kKindShift) - 1;
  uint64_t bits_;
};
static_assert(sizeof(FieldPlace) == 8, "a place is one word");

// In place, between those two: for each of `count` places, in rising
// order, writes `texts[place.Text()]` (`lengths[...]` bytes) at byte
// `place.Offset()` of the old file. Many short writes at once, each
// landing only in the page it changes.
int WriteFieldsAt(Rewrite& rewrite, const FieldPlace* places, uint32_t count, const uint8_t* const texts[2],
                  const uint16_t lengths[2]);

// Writing a file afresh under `rewrite.name` (MAKEHELP): the text goes to
// `rewrite.new_file`, and FinishReplacement puts it under the name,
// replacing the name itself (a symbolic link there is replaced, never
// written through). A directory, FIFO or device of that name and a file
// the user may not write are refused with DOS error 5.
int CreateReplacement(Rewrite& rewrite);
int FinishReplacement(Rewrite& rewrite);

}  // namespace host

// true when a file matches `name` (find first, attribute mask 27h).
inline bool FileExists(const ShortString& name) { return host::FindFirst(name); }
