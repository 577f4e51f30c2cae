// Placeholder bodies until the environment editor is built.
#include "commands/parent_env.h"

void ParentEnvironment(EnvBlock& block) { block = EnvBlock{0, 0}; }
void MasterEnvironment(EnvBlock& block) { block = EnvBlock{0, 0}; }
void ProgramEnvironment(uint16_t, EnvBlock& block) { block = EnvBlock{0, 0}; }
uint16_t FindCommandShell() { return 0; }
bool IsOwnedBlock(uint16_t, uint16_t) { return false; }
bool SetEnvVar(EnvBlock, ShortString, ShortString) { return false; }
