#include "commands/exit.h"

#include "platform/process.h"
#include "settings/settings.h"
#include "toolkit/colours.h"
#include "toolkit/message_copy.h"
#include "toolkit/screen.h"

namespace {

constexpr uint8_t kFarewellThanksColour = kLightMagenta;
constexpr uint8_t kFarewellNameColour = kWhite;
constexpr uint8_t kFarewellDonationColour = kYellow;

}  // namespace

void QuitProgram(int32_t code) {
  // The message after an alert tone ends where the farewell begins.
  EndMessageCopy();
  if (Settings.DisplayOn) {
    // The farewell always begins with a line end: after a whole line it
    // leaves an empty row, and it completes any line left open, such as
    // the SHOWCFG country line for a code outside the list.
    WriteLine();
    CurrentAttr = kFarewellThanksColour;
    WriteText("Thank's for using ");
    CurrentAttr = kFarewellNameColour;
    WriteText("Quillo!");
    CurrentAttr = kFarewellDonationColour;
    WriteLine("   (** DONATIONS APPRECIATED! **)");
  }
  RestoreStartColour();
  host::Exit(code);
}

void AlertTone() {
  // What the program shows after the tone is its message.
  StartMessageCopy();
  StartTone(100);
  Pause(50);
  StopTone();
  StartTone(200);
  Pause(75);
  StopTone();
  StartTone(300);
  Pause(100);
  StopTone();
  StopTone();
}
