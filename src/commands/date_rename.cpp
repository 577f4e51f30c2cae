#include "commands/date_rename.h"

#include "commands/exit.h"
#include "datelib/date_arith.h"
#include "datelib/date_strings.h"
#include "platform/codes.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "settings/arguments.h"
#include "settings/error_log.h"
#include "settings/settings.h"
#include "text/text_helpers.h"
#include "toolkit/fatal_error.h"
#include "toolkit/screen.h"

namespace {

constexpr char kFileText[] = "File: ";
constexpr char kAlreadyExists[] = " already exists!";
constexpr char kOverwriteLog[] = "Attempt to overwrite ";
constexpr char kRenamed[] = "Renamed ";
constexpr char kRenamedTo[] = " to: ";
constexpr char kDebug[] = "DEBUG: ";

// A new name longer than a text would be cut to some other path; DOS
// refused such a name as a path it could not find.
ShortString JoinName(const ShortString& directory, const ShortString& name, const ShortString& extension) {
  if (directory.Length() + name.Length() + extension.Length() > ShortString::kCapacity) {
    RunTimeError(kPathNotFound, kPlaceNewName);
  }
  return directory + name + extension;
}

// The directory as the disk spells it, so the new name lands beside the
// old file whatever case the argument was typed in.
ShortString DiskDirectory(const ShortString& old_path) { return SplitHostPath(host::DiskName(old_path)).Directory; }

// The argument as the old path: without blanks round it, cut to the
// longest path the host takes.
ShortString OldPath() {
  ShortString old_path = TrimBlanks(Arguments.FileArgument);
  old_path.CutTo(host::kPathRules.path_width);
  return old_path;
}

// The common end of DATENAME and DOYNAME: refuse an existing name, else
// rename and report.
[[noreturn]] void RenameTo(const ShortString& old_path, const ShortString& new_name) {
  const ShortString shown_new = ShownName(new_name);
  if (FileExists(new_name)) {
    AlertTone();
    WriteLine(ShortString(kFileText) + shown_new + kAlreadyExists);
    LogError(ShortString(kOverwriteLog) + shown_new);
    QuitProgram(kExitDateMatch);
  }
  // The host never replaces an existing file, so a name taken since the
  // test above still fails here instead of being overwritten.
  CheckIo(host::Rename(old_path, new_name), kPlaceRenameFile);
  if (Settings.DisplayOn) WriteLine(ShortString(kRenamed) + ShownName(old_path) + kRenamedTo + shown_new);
  QuitProgram(kExitSuccess);
}

}  // namespace

ShortString StripSlashes(const ShortString& text) {
  ShortString result;
  for (int i = 0; i < text.Length(); ++i) {
    if (text[i] != '/') result += static_cast<char>(text[i]);
  }
  return result;
}

void SplitNamePrefix(ShortString& file_argument, ShortString& prefix) {
  if (host::SlashSeparatesDirectories() && FileExists(TrimBlanks(file_argument))) return;
  const int slash = file_argument.Pos('/');
  if (slash <= 0) return;
  prefix = file_argument.Copy(1, slash);
  prefix.CutTo(2);
  file_argument.Delete(1, slash);
  const int inner = prefix.Pos('/');
  if (inner > 0) prefix.Delete(inner, 1);
}

ShortString DoyExtension(int32_t day) { return ShortString(".") + PadLeft(LongToText(day), 3, '0'); }

void DateRename() {
  const ShortString old_path = OldPath();
  const PathParts parts = SplitHostPath(old_path);
  const ShortString stamp = TrimBlanks(Arguments.NamePrefix + StripSlashes(DateToday()));
  RenameTo(old_path, JoinName(DiskDirectory(old_path), stamp, parts.Extension));
}

void DoyRename() {
  const ShortString old_path = OldPath();
  const PathParts parts = SplitHostPath(old_path);
  // The three DEBUG lines are DOYNAME's own output, not a left-over trace:
  // written always, even with the display off, before the new name is
  // checked.
  const PathParts shown = SplitHostPath(host::ShownText(old_path));
  WriteLine(ShortString(kDebug) + shown.Directory);
  WriteLine(ShortString(kDebug) + shown.Name);
  WriteLine(ShortString(kDebug) + shown.Extension);
  const int32_t day = DayOfYear(DateToday());
  RenameTo(old_path, JoinName(DiskDirectory(old_path), parts.Name, DoyExtension(day)));
}
