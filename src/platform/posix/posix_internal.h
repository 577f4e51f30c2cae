// What the POSIX host's modules share among themselves (not for the core).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Terminal (posix_terminal.cpp): where the screen is drawn and how the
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
// Raw keyboard mode on standard input, entered on the first key read.
void EnterRawMode();
void SetMouseReporting(bool on);
// Marks that the terminal shows the screen (colours, cursor, wrap changed)
// and gives the bytes that put the cursor where the screen's cursor is,
// should a signal end the program.
void NoteTerminalDrawn(const std::string& cursor_sequence);
// Puts every mode back (mouse, colours, cursor, wrap, keyboard); safe to
// call more than once.
void RestoreTerminal();
// True once after the terminal was resized, or after the program was
// stopped (Ctrl-Z) and continued while it showed the screen: the screen
// must be drawn again, whole.
bool TakeRedrawWanted();
// Readable when a redraw is wanted, so that a wait for keys wakes for it;
// -1 when there is none.
int RedrawWakeFd();

// Screen (posix_screen.cpp).
uint16_t ActiveCodePage();
// At the end: the terminal left with the screen's text and cursor, or the
// transcript written to standard output. False, after a message on the
// error output, when the transcript could not be written; a reader that
// has gone (a closed pipe) is no failure.
bool FinishScreen();
std::vector<std::string> ScreenTranscript();
void ResetScreen();
// Draws the whole screen again when the terminal lost it (a resize, Ctrl-Z).
void RedrawIfNeeded();
// True while the terminal is too small for the screen and shows the
// notice instead: keys typed now would act on a screen nobody sees.
bool ScreenHidden();

// Input (posix_input.cpp).
void UseStdinForInput();
void UseBytesForInput(const std::string& bytes);

// Clock (posix_clock.cpp).
void FreezeClock(int year, int month, int day, int hour, int minute, int second, int hundredths);
void UnfreezeClock();

// Process (posix_process.cpp).
void SetCommandLine(const std::vector<std::string>& words, const std::string& program_path);

// System (posix_system.cpp): the DOS country code of a locale name
// ll_TT[.codeset][@modifier]; 0 for C, POSIX or nothing.
int CountryFromLocale(const char* locale);
