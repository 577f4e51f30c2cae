// What the POSIX host's modules share among themselves (not for the core).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/screen_render.h"

// Standard error (error_line.cpp): `line` and a line end, every control
// character in it shown as '?'. Every line on standard error goes
// through it: a name, an environment value or a system message in it
// never reaches the terminal raw.
void WriteErrorLine(const std::string& line);

// Terminal (terminal.cpp): where the screen is drawn and how the
// terminal is put back.
void StartTerminal();
bool StdoutIsTerminal();
bool StdinIsTerminal();
// True when the screen is drawn live (on standard output or /dev/tty).
bool HasDrawTerminal();
bool DrawsOnStdout();
// From now on the screen is drawn where the person at the keyboard looks:
// on standard output when it is a terminal (whatever its size), else on
// the controlling terminal. Nothing changes when standard input is not a
// terminal.
void DrawForPerson();
// Writes `bytes` to the drawing terminal in one go.
void WriteToTerminal(const std::string& bytes);
// The drawing terminal's size; 80 x 25 when it cannot tell.
void TerminalSize(int& columns, int& rows);
// Raw keyboard mode on standard input, entered on the first key read and
// set up again on every read that follows a stop or a continue.
void EnterRawMode();
// Before each read of keys from a terminal: waits while the program is in
// the background (stopped as a background read is), and sets the terminal
// up again after a continue.
void WaitForForeground();
void SetMouseReporting(bool on);
// Marks that the terminal shows the screen (colours, cursor, wrap changed)
// and gives the bytes that put the cursor where the screen's cursor is, for
// the program's end, and those that put it below what the terminal shows,
// for a signal that ends or stops the program (the same when empty).
void NoteTerminalDrawn(const std::string& cursor_sequence, const std::string& below_sequence = std::string());
// The bytes that leave the terminal's line-drawing set, put before the
// modes when the terminal is put back.
void NoteCharsetBack(const std::string& bytes);
// Puts every mode back (mouse, colours, cursor, wrap, keyboard); safe to
// call more than once.
void RestoreTerminal();
// Empty when TERM names a terminal the screen can be drawn on; else why
// not, for people ("TERM is not set", "TERM=dumb cannot show a screen").
std::string TerminalTypeProblem();
// The line-drawing set of the terminal TERM names, from its terminfo
// entry (enacs, smacs, rmacs, acsc), as curses programs draw boxes with it;
// `enter` is empty when the terminal has none.
struct LineDrawingSet {
  std::string enable;  // sent once before the set is first entered
  std::string enter;
  std::string exit;
  std::string pairs;  // VT100 character, then the terminal's, for each
};
LineDrawingSet TerminalLineDrawing();
// True once after the terminal was resized, or after the program was
// stopped (Ctrl-Z) and continued while it showed the screen: the screen
// must be drawn again, whole.
bool TakeRedrawWanted();
// Readable when a redraw is wanted, so that a wait for keys wakes for it;
// -1 when there is none.
int RedrawWakeFd();

// The terminal's character set (terminal_charset.cpp), from the locale;
// chosen once, when the terminal is first drawn on or read raw.
void ChooseTerminalCharset();
// How a character is written to the terminal.
AppendCharacter TerminalAppend();
// What ends a piece of text written with TerminalAppend: the terminal's
// own characters again, after lines from its line-drawing set.
std::string TerminalTextEnd();
// UTF-8 text in the terminal's character set (chosen here if it was not).
std::string Utf8ForTerminal(const std::string& text);
// Keys typed in the terminal's character set, as UTF-8 (unchanged where it
// is UTF-8 or ASCII).
std::string TerminalBytesToUtf8(const char* bytes, size_t count);

// Screen (video.cpp).
uint16_t ActiveCodePage();
// At the end: the terminal left with the screen's text and cursor, or the
// transcript written to standard output. False, after a message on the
// error output, when the transcript could not be written; a reader that
// has gone (a closed pipe) is no failure.
bool FinishScreen();
// SIGPIPE ignored from now on, for the writes at the program's end: a
// reader that has gone gives EPIPE instead of ending the run.
void IgnoreBrokenPipe();
std::vector<std::string> ScreenTranscript();
void ResetScreen();
// For in-process tests: help pauses as on a terminal, keys from the test.
void ForcePauses(bool on);
bool PausesForced();
// Draws the whole screen again when the terminal lost it (a resize, Ctrl-Z).
void RedrawIfNeeded();
// True while the terminal is too small for the screen and shows the
// notice instead: keys typed now would act on a screen nobody sees.
bool ScreenHidden();

// Input (input.cpp).
void UseStdinForInput();
void UseBytesForInput(const std::string& bytes);

// Clock (clock.cpp).
void FreezeClock(int year, int month, int day, int hour, int minute, int second, int hundredths);
void UnfreezeClock();
// The static program, which no preloaded clock library reaches, reads the
// clock that faketime would give it from FAKETIME itself: its absolute
// form "YYYY-MM-DD hh:mm:ss" stands still at that local time, "@" and the
// same form starts there and runs, "+N" or "-N" seconds (or m, h, d, y)
// moves the system clock, as the faketime command asks. The dynamic
// program leaves FAKETIME to the library.
void FollowFakeTime();

// Process (process.cpp).
void SetCommandLine(const std::vector<std::string>& words, const std::string& program_path);

// Location (location.cpp): the directory of QUILLO.CFG and QUILLO.ERR, with
// its trailing '/', chosen once per run from the environment (QUILLO_HOME,
// the user's configuration directory) and the program's directory, which
// `program_dir` gives only when it is needed.
const std::string& LocationDirectory(const std::string& (*program_dir)());
void ForgetLocation();
// True when `path` names a file directly in Location.
bool InLocation(const std::string& path);
// True for a file in Location and for Location or a directory above it.
bool ConcernsLocation(const std::string& path);
// Location once chosen, else empty. It is a host path from the system or
// the environment: its parts are taken as spelled, never looked up again.
const std::string& ChosenLocation();
// True when a file `path` in Location is written nowhere: Location is
// the user's configuration directory (not one the user chose) and it
// cannot be made or written, so there is no Location. Decided at the
// first file written there, which says so in one line on standard error.
bool WritesNowhere(const std::string& path);
// The home directory of the user `uid` in the text of /etc/passwd; empty
// when the user has no line there.
std::string HomeInPasswd(const std::string& passwd, unsigned uid);
// Creates Location (mode 0700, parents too) before the first file is
// written there, when it is one made on demand; the errno of a failure,
// with the directory that could not be made.
int MakeLocationFor(const std::string& path, std::string& failed_dir);

// File failures (file_failure.cpp): the last failing file operation, for
// the line for people after the run-time error line.
void NoteFileOperation();
// `reason` stands for the system's reason where there is no errno.
void NoteFileFailure(const std::string& verb, const std::string& path, int error, const char* reason = nullptr);
void NoteFileOpened(int fd, const std::string& path);
void NoteHandleFailure(const char* verb, int fd, int error, const char* reason = nullptr);
void NoteFileClosed(int fd);
// "quillo: cannot create /x/QUILLO.ERR: Permission denied (...)", or empty
// when the last file operation did not fail.
std::string FileFailureLine();
// The file `path`, which had other hard links, now has a new text of its
// own: the run says so (ReportFileNotes), so that the other names' old
// text is no surprise.
void NoteSplitLinks(const std::string& path);

namespace posix_files {
// Replaces the file `target` (a host path, links already followed) with
// `count` bytes: a new file in its directory, with its mode, owner and
// group, renamed over it, so the name holds the old bytes or the new ones
// at every moment. False with errno set when it cannot be done; the old
// file is then as it was.
bool ReplaceWithBytes(const std::string& target, const uint8_t* bytes, size_t count);
// A failing file operation ends the run, which draws its error and may
// wait: the signals held for an in-place pass are let go, and a new file
// not yet in place is thrown away.
void AbandonRewrite();
}  // namespace posix_files
