// The parent environment editor: finds the environment block of the shell
// that started the program through the DOS memory chain, and edits one
// NAME=value string in it in place.
#pragma once

#include <cstdint>

#include "text/short_string.h"

struct EnvBlock {
  uint16_t Segment;  // 0: no environment found
  uint16_t Size;     // capacity in bytes
};

void ParentEnvironment(EnvBlock& block);
void MasterEnvironment(EnvBlock& block);
void ProgramEnvironment(uint16_t psp, EnvBlock& block);
uint16_t FindCommandShell();
bool IsOwnedBlock(uint16_t mcb, uint16_t owner);
// true when the block now holds the requested state; an empty value
// removes the variable.
bool SetEnvVar(EnvBlock block, ShortString name, ShortString value);
