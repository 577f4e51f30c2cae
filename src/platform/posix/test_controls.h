// Controls the tests use to run the core in-process against a fake
// machine: a frozen clock, scripted input, a chosen command line, and the
// transcript the screen would leave.
#pragma once

#include <string>
#include <vector>

// Freezes the host clock at this local date and time of day.
void TestSetClock(int year, int month, int day, int hour, int minute, int second, int hundredths);
// Back to the system clock.
void TestUseRealClock();
// Keys and mouse are read from these bytes, as from a pipe; after them the
// input has ended (every read is ESC). Unlike a pipe, bytes not yet read
// count as waiting (InputWaiting), as keys typed ahead on a terminal do.
void TestSetInput(const std::string& bytes);
// The words after the program name, and the program's own path.
void TestSetCommandLine(const std::vector<std::string>& words, const std::string& program_path = "/tmp/quillo");
// The transcript the screen would leave if the program ended now (rows
// that scrolled off, then the screen down to its last non-blank row).
std::vector<std::string> TestTranscript();
// The help pauses at each page as it does on a terminal, its keys from
// TestSetInput, although the screen is not shown; until turned off.
void TestPauseHelpPages(bool on);
// Stamping copies long unchanged stretches inside the system
// (copy_file_range) on every file system, not only on a server's.
void TestCopyInSystemEverywhere(bool on);
// Forgets scrolled-off rows and input, and uses the real clock again.
void TestResetHost();
