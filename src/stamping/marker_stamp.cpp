#include "stamping/marker_stamp.h"

#include "datelib/date_strings.h"
#include "datelib/time_of_day.h"
#include "platform/codes.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "settings/arguments.h"
#include "settings/settings.h"
#include "stamping/stamp_copy.h"
#include "text/text_helpers.h"
#include "toolkit/fatal_error.h"
#include "toolkit/message_copy.h"
#include "toolkit/screen.h"

namespace {

constexpr char kUnableToUpdate[] = "Unable to update ";
constexpr char kUpdating[] = "Updating: ";
constexpr char kDone[] = " Done!";
constexpr char kTemporaryExtension[] = ".$$$";
constexpr char kScreenExtensions[][5] = {".ANS", ".ASC"};

int ReadOld(void* context, uint8_t* buffer, uint32_t count, uint32_t& got) {
  return host::Read(static_cast<host::Rewrite*>(context)->old_file, buffer, count, got);
}

int WriteNew(void* context, const uint8_t* buffer, uint32_t count) {
  return host::WriteNewText(*static_cast<host::Rewrite*>(context), buffer, count);
}

int SeekOld(void* context, uint64_t offset) {
  return host::Seek(static_cast<host::Rewrite*>(context)->old_file, offset);
}

int WriteOldAt(void* context, uint64_t offset, const uint8_t* buffer, uint32_t count) {
  return host::WriteAt(static_cast<host::Rewrite*>(context)->old_file, offset, buffer, count);
}

int WriteOldFields(void* context, const host::FieldPlace* places, uint32_t count, const uint8_t* const texts[2],
                   const uint16_t lengths[2]) {
  return host::WriteFieldsAt(*static_cast<host::Rewrite*>(context), places, count, texts, lengths);
}

uint64_t CopyOld(void* context, uint64_t offset, uint64_t count) {
  auto& rewrite = *static_cast<host::Rewrite*>(context);
  return rewrite.copy_old(rewrite, offset, count);
}

int SpillPlaces(void* context, const uint8_t* bytes, uint32_t count) {
  auto& rewrite = *static_cast<host::Rewrite*>(context);
  return rewrite.spill(rewrite, bytes, count);
}

int ReadSpilledPlaces(void* context, uint8_t* buffer, uint32_t count, uint32_t& got) {
  auto& rewrite = *static_cast<host::Rewrite*>(context);
  return rewrite.read_spill(rewrite, buffer, count, got);
}

ShortString DateReplacement() { return DateToday(); }
ShortString TimeReplacement() { return DropSeconds(TimeAmPm(TimeNow())); }

// The name up to its first "." with ".$$$" after it, where the DOS program
// keeps the old text while it writes the new one; a name without any "."
// keeps nothing of itself and gives just ".$$$". Only the last part of the
// path counts, so the name stays in the file's own directory. A name too
// long for the text gives none: DOS refuses such a path as one it cannot
// find.
ShortString TemporaryName(const ShortString& name) {
  const PathParts parts = SplitHostPath(name);
  const ShortString kept = parts.Extension.Empty() ? ShortString() : parts.Name;
  const ShortString extension(kTemporaryExtension);
  if (parts.Directory.Length() + kept.Length() + extension.Length() > ShortString::kCapacity) return ShortString();
  return parts.Directory + kept + extension;
}

}  // namespace

// `name` is the file name as the user typed it; the screen shows it in
// capitals.
void StampFile(const ShortString& name) {
  const ShortString shown = ShownName(name);
  // The stamped file keeps its spelling on disk.
  const ShortString disk_name = host::DiskName(name);
  host::FileHandle probe = host::kNoFile;
  if (host::OpenRead(disk_name, probe) != 0) {
    WriteMessageLine(ShortString(kUnableToUpdate) + shown);
    return;
  }
  host::Close(probe);
  WriteText(ShortString(kUpdating) + shown);

  host::Rewrite rewrite{disk_name, TemporaryName(disk_name), host::kNoFile, host::kNoFile, false};
  CheckIo(host::BeginRewrite(rewrite), kPlaceStampBegin);
  StampStreams streams{&rewrite, ReadOld, WriteNew, SeekOld, WriteOldAt, WriteOldFields, nullptr, nullptr, nullptr};
  if (kStampInPlace && rewrite.spill != nullptr) {
    streams.spill = SpillPlaces;
    streams.read_spill = ReadSpilledPlaces;
  }
  const StampMarks marks{Settings.DateChar, Settings.TimeChar, Arguments.NoMarks, DateReplacement, TimeReplacement};
  // Where every field keeps its length the changed bytes are written in
  // place: the file keeps its inode, links and attributes, and is read
  // once, noting the fields that change; only those are written. The
  // check writes nothing, so a file that changes length is still whole
  // when it is copied.
  bool changes = false;
  if (host::RewritesInPlace() && rewrite.in_place && StampKeepsLength(streams, marks, changes)) {
    if (changes) {
      CheckIo(host::StartInPlace(rewrite), kPlaceStampOpen);
      PatchStampedText(streams, marks);
    }
    CheckIo(host::FinishInPlace(rewrite), kPlaceStampCloseOld);
  } else {
    CheckIo(host::CreateNewText(rewrite), kPlaceStampCreate);
    // Long unchanged stretches are copied by the system where it can.
    if (kStampSystemCopy && rewrite.copy_old != nullptr) streams.copy_old = CopyOld;
    CopyStampedText(streams, marks);
    CheckIo(host::FinishRewrite(rewrite), kPlaceStampCloseNew);
  }
  WriteLine(kDone);
}

void StampBbsScreens() {
  for (const char* extension : kScreenExtensions) {
    const ShortString name = Arguments.TypedFileArgument + extension;
    if (FileExists(name)) StampFile(name);
  }
}

void StampTextFile() {
  if (FileExists(Arguments.TypedFileArgument)) StampFile(Arguments.TypedFileArgument);
}
