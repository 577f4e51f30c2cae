// The program driver: start-up, banner, configuration, the command word
// and its dispatch. Only the program's entry points (the hosts' mains,
// their answers to --help, and the harnesses that run the whole program)
// use it.
#pragma once

// Runs the program from start-up to its end; never returns normally
// except after SHOWDATE.
void RunProgram();

// --help's list of the command words, made from the command table: a head
// line, a line for each word, a blank line. Each host writes its own
// closing line after it.
extern const char* const kUsageCommands;
