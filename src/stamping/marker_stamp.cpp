#include "stamping/marker_stamp.h"

#include "app/driver.h"
#include "commands/date_rename.h"
#include "datelib/date_strings.h"
#include "datelib/time_of_day.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "stamping/stamp_copy.h"
#include "text/text_helpers.h"
#include "toolkit/fatal_error.h"
#include "toolkit/screen.h"

namespace {

constexpr char kUnableToUpdate[] = "Unable to update ";
constexpr char kUpdating[] = "Updating: ";
constexpr char kDone[] = " Done!";
constexpr char kTemporaryExtension[] = ".$$$";
constexpr char kScreenExtensions[][5] = {".ANS", ".ASC"};

constexpr uint16_t kPlaceRename = 0x0510;
constexpr uint16_t kPlaceCreate = 0x0520;
constexpr uint16_t kPlaceOpen = 0x0530;
constexpr uint16_t kPlaceCloseNew = 0x0570;
constexpr uint16_t kPlaceCloseOld = 0x0580;
constexpr uint16_t kPlaceDelete = 0x0590;

// The two files of one stamping run.
struct StampFiles {
  ShortString temporary_name;
  host::FileHandle old_file;
  host::FileHandle new_file;
};

int ReadOld(void* context, uint8_t* buffer, uint16_t count, uint16_t& got) {
  return host::Read(static_cast<StampFiles*>(context)->old_file, buffer, count, got);
}

int WriteNew(void* context, const uint8_t* buffer, uint16_t count) {
  return host::Write(static_cast<StampFiles*>(context)->new_file, buffer, count);
}

int RestartOld(void* context) {
  auto* files = static_cast<StampFiles*>(context);
  const int result = host::Close(files->old_file);
  if (result != 0) return result;
  return host::OpenRead(files->temporary_name, files->old_file);
}

ShortString DateReplacement() { return DateToday(); }
ShortString TimeReplacement() { return DropSeconds(TimeAmPm(TimeNow())); }

constexpr int kPathNotFound = 3;
constexpr uint16_t kPlaceTemporaryName = 0x0500;

// The name up to its first "." with ".$$$" after it; a name without any
// "." keeps nothing of itself and gives just ".$$$". Only the last part of
// the path counts, so the temporary file stays in the file's own directory.
// A name too long for the text would be cut to some other name; DOS
// refused such a path as one it could not find.
ShortString TemporaryName(const ShortString& name) {
  const PathParts parts = SplitPath(name);
  const ShortString kept = parts.Extension.Empty() ? ShortString() : parts.Name;
  const ShortString extension(kTemporaryExtension);
  if (parts.Directory.Length() + kept.Length() + extension.Length() > ShortString::kCapacity) {
    RunTimeError(kPathNotFound, kPlaceTemporaryName);
  }
  return parts.Directory + kept + extension;
}

}  // namespace

void StampFile(const ShortString& name) {
  // The stamped file keeps its spelling on disk, and so does its
  // temporary name.
  const ShortString disk_name = host::DiskName(name);
  StampFiles files{ShortString(), host::kNoFile, host::kNoFile};
  if (host::OpenRead(disk_name, files.old_file) != 0) {
    WriteLine(ShortString(kUnableToUpdate) + name);
    return;
  }
  host::Close(files.old_file);
  WriteText(ShortString(kUpdating) + name);
  files.temporary_name = TemporaryName(disk_name);

  // From here on the old text is always either in the file or under the
  // temporary name: the rename never replaces a file (a leftover temporary
  // file stops the run), and the new file is made only where none is.
  CheckIo(host::Rename(disk_name, files.temporary_name), kPlaceRename);
  CheckIo(host::Create(disk_name, files.new_file, true), kPlaceCreate);
  CheckIo(host::OpenRead(files.temporary_name, files.old_file), kPlaceOpen);
  const StampStreams streams{&files, ReadOld, WriteNew, RestartOld};
  const StampMarks marks{Settings.DateChar, Settings.TimeChar, NoMarks, DateReplacement, TimeReplacement};
  CopyStampedText(streams, marks);
  CheckIo(host::Close(files.new_file), kPlaceCloseNew);
  CheckIo(host::Close(files.old_file), kPlaceCloseOld);
  CheckIo(host::Delete(files.temporary_name), kPlaceDelete);
  WriteLine(kDone);
}

void StampBbsScreens(const ShortString& base_name) {
  for (const char* extension : kScreenExtensions) {
    const ShortString name = base_name + extension;
    if (FileExists(name)) StampFile(name);
  }
}

void StampTextFile(const ShortString& name) {
  if (FileExists(name)) StampFile(name);
}
