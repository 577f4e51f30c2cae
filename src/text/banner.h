// The program's name lines: the banner and credit lines that the driver,
// the help screens and the calendar show, and the build stamp.
#pragma once

extern const char kBannerLine[];
extern const char kCreditLine[];
// DD-Mon-YYYY at hh:mm:ss pm, set by the build.
extern const char BuildStamp[];
