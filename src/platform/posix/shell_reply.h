// The shell's block built from the program's own environment, for the
// shell function (shell/quillo.sh): asked by QUILLO_SHELL_FD, the program
// takes the variables it inherited (exactly the shell's exported ones) as
// the shell's block, and at its end writes the changes to CDATE and CTIME
// on that descriptor as shell assignments for the function to evaluate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The descriptor QUILLO_SHELL_FD names when it is a number above 2 and an
// open descriptor the program may write to; -1 otherwise (no reply asked
// for, or none possible).
int ShellReplyDescriptor();

// The block for `environment` (NAME=value strings as the C library holds
// them, ended by a null pointer): the strings in order, QUILLO_SHELL_FD
// and strings without '=' left out, each one that would take the block
// past 32,768 bytes left out; then the list's zero byte and 256 bytes of
// free room, in whole paragraphs.
std::vector<uint8_t> BlockFromEnvironment(char* const* environment);

// What the function evaluates: "__q_took=1" (the block was taken), then a
// line for CDATE and one for CTIME where `after` differs from `before`:
// __q_date=+'value' for a value (quoted for bash, zsh and dash alike),
// __q_date=- for a variable no longer there (__q_time for CTIME).
std::string ShellAssignments(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after);
