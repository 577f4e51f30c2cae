// The POSIX host's conventional-memory image, kept by memory.cpp (the
// shell's PSP and environment block, the program's environment and PSP, a
// free last block).
#pragma once

#include <cstdint>

// Where the image puts things: the list of lists in the DOS data area and
// the first memory control block of the chain it lays out.
constexpr uint16_t kListOfListsSegment = 0x0070;
constexpr uint16_t kListOfListsOffset = 0x0026;
constexpr uint16_t kFirstMcbSegment = 0x0100;
// The image covers conventional memory, 0000:0000 up to A000:0000.
constexpr uint32_t kImageBytes = 0xA0000;
// The largest block the shell's environment file may fill (FFFh paragraphs).
constexpr uint32_t kLargestEnvironment = 65520;

// Start-up: the image is built on its first use, the shell's block from
// QUILLO_SHELL_ENV.
void StartMemoryImage();
// When the shell's block changed, writes it back to its file (a new file
// beside it, renamed over it). A failure is reported on standard error and
// gives false.
bool FinishMemoryImage();

// For tests: an image of zeros with no file behind it, whose list of lists
// names `first_mcb` and whose own PSP is `own_psp`. Tests lay out their own
// chain with the Poke functions.
void ClearMemoryImage(uint16_t own_psp, uint16_t first_mcb);

// For tests: the lowest and highest linear address read or written since
// StartAccessTrace; `touched` is false when nothing was.
struct MemoryAccessTrace {
  bool touched;
  uint32_t lowest;
  uint32_t highest;
};
void StartAccessTrace();
MemoryAccessTrace AccessTrace();
