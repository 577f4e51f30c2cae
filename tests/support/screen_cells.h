// Reading the toolkit's screen back in unit tests, and catching the end
// of the program that a fatal report or a run-time error causes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/posix_host.h"
#include "toolkit/screen.h"

// The characters of a screen row from `first` to `last`, trailing blanks
// removed.
inline std::string RowText(int row, int first = 1, int last = 80) {
  std::string text;
  for (int column = first; column <= last; ++column) text += static_cast<char>(ScreenCell(column, row).character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

inline uint8_t AttrAt(int column, int row) { return ScreenCell(column, row).attribute; }
inline uint8_t CharAt(int column, int row) { return ScreenCell(column, row).character; }

// Every cell holds `c` in the current attribute, so that untouched cells
// can be told from blanked ones.
inline void FillScreen(char c) {
  for (int row = 1; row <= 25; ++row) SayAt(1, row, ShortString::Repeat(c, 80));
}

// Runs `action`, which must end the program, and gives how it ended.
template <typename Action>
ExitRequest ExitOf(Action action) {
  try {
    action();
  } catch (const ExitRequest& request) {
    return request;
  }
  ADD_FAILURE() << "the program did not end";
  return ExitRequest{-1, ""};
}
