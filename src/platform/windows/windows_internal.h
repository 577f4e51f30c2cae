// What the Windows host's modules share among themselves (not for the core).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Text (text.cpp): the program's bytes are UTF-8 wherever they name a file
// or come from the command line; Win32 takes UTF-16.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// An environment variable of this process in UTF-8; false when unset.
bool EnvValue(const char* name, std::string& value);
// The system's words for a Win32 error code, on one line.
std::string SystemMessage(DWORD error);
// True for the error of a write to a pipe whose reader has gone (232,
// 109; 233 under wine): no failure worth a message.
bool ReaderGone(DWORD error);
// One line on standard error (its line end added), control characters
// shown as '?' (error_line.cpp).
void WriteErrorLine(const std::string& line);

// Console (console.cpp): what standard input and output are, and every
// console mode the program changes, put back on every way out.
void StartConsole();
bool StdoutIsConsole();
bool StdinIsConsole();
HANDLE StdoutHandle();
HANDLE StdinHandle();
// Raw key and mouse events on the console's input, entered on the first
// key read; the mouse only while the toolkit's mouse is on.
void EnterRawInput();
void SetMouseInput(bool on);
// Cursor shape as the program found it, and the modes: safe to call more
// than once, from the handler of Ctrl-C as well.
void RestoreConsole();
// While fields are written in place, Ctrl-C, Ctrl-Break and a closed
// window wait for the last write before they end the program.
void HoldEnding(bool held);

// Screen (video.cpp).
uint16_t ActiveCodePage();
// At the end: the console left with the screen's text and cursor, or the
// transcript (CR LF lines, UTF-8) written to standard output. False, after
// a message on the error output, when the transcript could not be written.
bool FinishScreen();
// True while the console window is too small and shows the notice.
bool ScreenHidden();
// For Ctrl-C and Ctrl-Break: the cursor at column 1 of the row below the
// last one the drawn picture shows, so that the prompt lands below it;
// safe from the handler's thread.
void PutCursorBelowScreen();

// Input (input.cpp).
void UseStdinForInput();

// Process (process.cpp): the program's own path, UTF-8.
const std::string& ProgramPath();

// Location (location.cpp): the directory of QUILLO.CFG and QUILLO.ERR, with
// its trailing '\', chosen once per run.
const std::string& LocationDirectory(const std::string& program_dir);
// Creates Location (%APPDATA%\Quillo\) before the first file is written
// there; the Win32 error of a failure, with the directory that could not
// be made.
DWORD MakeLocationFor(const std::string& path, std::string& failed_dir);
// True for a file in Location and for Location or a directory above it.
bool ConcernsLocation(const std::string& path);

// File failures (file_failure.cpp): the last failing file operation, for
// the line for people after the run-time error line.
void NoteFileOperation();
void NoteFileFailure(const std::string& verb, const std::string& path, DWORD error);
void NoteHandleFailure(const char* verb, int16_t handle, DWORD error);
// Names of open handles, for a read, write or close that fails.
void NoteFileOpened(int16_t handle, const std::string& path);
void NoteFileClosed(int16_t handle);
void ReportFileFailure();
// The file `path`, which had other hard links, now has a new text of its
// own: the run says so below the finished screen (ReportFileNotes), so
// that the other names' old text is no surprise.
void NoteSplitLinks(const std::string& path);
void ReportFileNotes();

// Memory (memory.cpp).
void StartMemoryImage();
bool FinishMemoryImage();
// True when a word tried to set a variable of the calling shell but no
// block was given (QUILLO_SHELL_ENV unset): the end says how to use
// quillo.cmd.
bool ShellBlockMissed();

