// The POSIX host's conventional-memory image (platform/common/memory_image.h):
// the shell's environment block is the file named by QUILLO_SHELL_ENV.
#pragma once

#include "platform/common/memory_image.h"

// Start-up: the image is built on its first use, the shell's block from
// QUILLO_SHELL_ENV.
void StartMemoryImage();
// When the shell's block changed, writes it back to its file (a new file
// beside it, renamed over it). A failure is reported on standard error and
// gives false.
bool FinishMemoryImage();
