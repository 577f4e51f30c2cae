// The parent environment editor: finds the environment block of the shell
// that started the program through the DOS memory chain, and edits one
// NAME=value string in it in place, within the block's fixed size.
#pragma once

#include <cstdint>

#include "text/short_string.h"

struct EnvBlock {
  uint16_t Segment;  // 0: no environment found
  uint16_t Size;     // capacity in bytes
};

// The environment of the program that started this one, normally the
// command shell; a cleared block when there is none.
void ParentEnvironment(EnvBlock& block);
// The environment of the first command interpreter in memory.
void MasterEnvironment(EnvBlock& block);
// The environment of the program whose PSP is at `psp`.
void ProgramEnvironment(uint16_t psp, EnvBlock& block);
// The PSP segment of the first command interpreter in the chain, 0 if none.
uint16_t FindCommandShell();
// True when the block at `mcb` is an "M" block owned by `owner`.
bool IsOwnedBlock(uint16_t mcb, uint16_t owner);

// True when the block now holds the requested state; an empty value
// removes the variable. The name is stored upper-case.
bool SetEnvVar(EnvBlock block, const ShortString& name, const ShortString& value);

// The environment text is the block's bytes from Segment:0; nothing past
// Size is ever read.
// Offset of the string that begins with `name` and "=", or -1; `name`
// comes back upper-cased and ending in "=".
int32_t FindEnvVar(const EnvBlock& block, ShortString& name);
// Offset of the zero byte that ends the list (0 for an empty environment
// or a null address); Size when the list does not end inside the block.
uint16_t EnvUsedLength(const EnvBlock& block);
// Moves `index` on to the zero byte that ends the string it is in (no
// change on a zero byte); to Size when the string does not end in the block.
void SkipEnvString(const EnvBlock& block, uint16_t& index);
