// The program driver: start-up, banner, configuration, the command word
// and its dispatch. Only the program's entry points (the hosts' mains and
// the harnesses that run the whole program) call it.
#pragma once

// Runs the program from start-up to its end; never returns normally
// except after SHOWDATE.
void RunProgram();
