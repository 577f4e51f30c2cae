// Running the whole program in-process on the fake machine (frozen clock,
// scripted keys, a fresh program directory), so that unit tests can read
// back the screen's cells: the colours that a transcript does not show.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/driver.h"
#include "datelib/country.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/test_controls.h"
#include "settings/arguments.h"
#include "settings/settings.h"
#include "support/run_binary.h"
#include "support/screen_cells.h"

struct ProgramRun {
  int32_t code = -1;      // the exit code; 0 when the driver ended normally
  std::string directory;  // the program's directory, with a trailing '/'
};

// Runs the program with `words` on Monday, 22 January 1996, 14:05:09, in
// the United States; `config` is the QUILLO.CFG to write, none when null.
inline ProgramRun RunWholeProgram(const std::vector<std::string>& words, const char* config,
                                  const std::string& keys = "") {
  ProgramRun run;
  run.directory = MakeTempDir() + "/";
  if (config != nullptr) WriteFile(run.directory + "QUILLO.CFG", config);
  setenv("QUILLO_HOME", run.directory.c_str(), 1);
  setenv("LC_ALL", "C", 1);
  unsetenv("COUNTRY");
  TestResetHost();
  TestSetClock(1996, 1, 22, 14, 5, 9, 0);
  TestSetInput(keys);
  TestSetCommandLine(words, run.directory + "quillo");
  ResetRunRecords();
  try {
    RunProgram();
    run.code = 0;
  } catch (const ExitRequest& request) {
    run.code = request.code;
  }
  return run;
}

// Puts the fake machine back for the next test.
inline void ForgetWholeProgram() {
  TestResetHost();
  Settings = SettingsRecord{};
  SetCountry(0);
  unsetenv("QUILLO_HOME");
}

// The first screen row that reads exactly `text`, 0 when there is none.
inline int RowReading(const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (RowText(row) == text) return row;
  return 0;
}

// The attribute of columns `first` to `last` of `row` when they all share
// one, else -1.
inline int AttrOfCells(int row, int first, int last) {
  const uint8_t attr = AttrAt(first, row);
  for (int column = first + 1; column <= last; ++column)
    if (AttrAt(column, row) != attr) return -1;
  return attr;
}

// The attribute of the whole text of the row that reads `text`; -1 when
// the row is missing or its cells differ.
inline int AttrOfLine(const std::string& text) {
  const int row = RowReading(text);
  if (row == 0 || text.empty()) return -1;
  return AttrOfCells(row, 1, static_cast<int>(text.size()));
}
