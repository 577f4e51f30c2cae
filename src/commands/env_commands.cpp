// DATEVAR, TIMEVAR and DT: today's date as CDATE and the time of day as
// CTIME in the environment of the shell that started the program.
#include "commands/env_commands.h"

#include "commands/parent_env.h"
#include "datelib/date_strings.h"
#include "datelib/time_of_day.h"
#include "settings/settings.h"
#include "text/text_helpers.h"
#include "platform/process.h"
#include "toolkit/colours.h"
#include "toolkit/message_copy.h"
#include "toolkit/screen.h"

namespace {

constexpr char kDateName[] = "cDATE";
constexpr char kTimeName[] = "cTIME";
constexpr char kDateSet[] = "cDate Env Var set...";
constexpr char kDateNotSet[] = "Error setting cDate variable!";
constexpr char kTimeSet[] = "cTime Env Var set...";
constexpr char kTimeNotSet[] = "Error setting cTime variable!";

// Looks the parent's block up afresh for each variable, as DT needs.
void SetShellVar(const char* name, const ShortString& value, bool report, const char* done, const char* failed) {
  EnvBlock block;
  ParentEnvironment(block);
  const bool ok = SetEnvVar(block, name, value);
  if (!report) return;
  if (ok) {
    WriteLine(done);
    return;
  }
  WriteMessageLine(failed);
  host::ShellVariableNotSet();
}

}  // namespace

void StoreShellDate(const ShortString& value, bool report) {
  SetShellVar(kDateName, value, report, kDateSet, kDateNotSet);
}

void SetDateVar() {
  CurrentAttr = kNormalColour;
  StoreShellDate(DateToday(), Settings.DisplayOn);
}

void SetTimeVar() {
  CurrentAttr = kNormalColour;
  SetShellVar(kTimeName, DropSeconds(TimeAmPm(TimeNow())), Settings.DisplayOn, kTimeSet, kTimeNotSet);
}
