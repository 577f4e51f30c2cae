// The command table: every command word the program knows, each row with
// the line --help gives it, the block of the command help that tells of it
// and what runs it. The driver dispatches through it and --help's list is
// made from it; the tests check the man page, the command help, both shell
// completions and the fuzzer's words against it.
#pragma once

#include "app/help.h"

struct CommandRow {
  const char* Word;
  const char* Arguments;  // what follows the word in --help's line; "" for none
  const char* Summary;    // the rest of --help's line
  HelpBlock Help;
  void (*Run)();  // checks the arguments, fills Arguments and calls the handler
};

extern const CommandRow kCommandTable[];
extern const int kCommandCount;
