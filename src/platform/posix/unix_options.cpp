// --help and --version, answered as Unix tools answer them. They were never
// command words, so no batch file relies on what they did before.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/codes.h"
#include "platform/posix/posix_host.h"

namespace {

constexpr char kVersion[] = "quillo " QUILLO_VERSION "\n";

constexpr char kUsage[] =
    "Usage: quillo COMMAND [ARGUMENT] [OPTION]\n"
    "\n"
    "  SHOWDATE              today's date in the country's form\n"
    "  TIME                  the time of day\n"
    "  DOW                   exit status: the day of the week (1 Sunday .. 7 Saturday)\n"
    "  MONTH                 exit status: the month\n"
    "  DOM                   exit status: the day of the month\n"
    "  DOY                   exit status: the day of the year (modulo 256)\n"
    "  DATE date             exit status 1 when the date is today\n"
    "  D2J date              the Julian day number of a date\n"
    "  J2D number            the date of a Julian day number\n"
    "  JULIAN                today's date and its Julian day number\n"
    "  DATEVAR               today's date into CDATE of the calling shell\n"
    "  TIMEVAR               the time into CTIME of the calling shell\n"
    "  DT                    both DATEVAR and TIMEVAR\n"
    "  CALENDAR [E|J]        pick a date in a month calendar\n"
    "  CALENDAR?             the calendar's keys\n"
    "  BBS base [NOMARKS]    refresh the date and time fields of base.ANS/.ASC\n"
    "  TEXT file [NOMARKS]   refresh the date and time fields of a text file\n"
    "  DATENAME [xx/]file    rename a file after today's date\n"
    "  DOYNAME file          rename a file after the day of the year\n"
    "  SHOWCFG               the configuration in effect and where it is kept\n"
    "  MAKEHELP              write the command help to QUILLO.HLP\n"
    "  ?                     the command help, page by page\n"
    "\n"
    "Command words are case-blind. 'man quillo' and 'quillo ?' tell more.\n";

}  // namespace

int AnswerUnixOption(int argc, char** argv) {
  constexpr int kNotAnOption = -1;
  if (argc != 2) return kNotAnOption;
  const char* text = std::strcmp(argv[1], "--help") == 0      ? kUsage
                     : std::strcmp(argv[1], "--version") == 0 ? kVersion
                                                               : nullptr;
  if (text == nullptr) return kNotAnOption;
  errno = 0;
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  // An answer that did not arrive is no success; a reader that has gone
  // (a closed pipe) is not worth a message.
  if (errno != EPIPE) std::fprintf(stderr, "quillo: cannot write standard output: %s\n", std::strerror(errno));
  return kWriteError;
}
