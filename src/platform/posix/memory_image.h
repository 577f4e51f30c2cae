// The POSIX host's conventional-memory image (the shell's PSP and
// environment block, the program's environment and PSP, a free last block).
#pragma once

// Builds the image at start-up, the shell's block from QUILLO_SHELL_ENV.
void StartMemoryImage();
// When the shell's block changed, writes it back to its file.
void FinishMemoryImage();
