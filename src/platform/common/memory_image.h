// Conventional memory as an image in the host's own memory, laid out as DOS
// would have it when a command shell runs the program (the shell's PSP and
// environment, the program's environment and PSP, a free last block), so
// that the environment editor walks and edits it exactly as it walks DOS
// memory. The host supplies the shell's environment block and writes it
// back where it came from.
#pragma once

#include <cstdint>
#include <vector>

// Where the image puts things: the list of lists in the DOS data area and
// the first memory control block of the chain it lays out.
constexpr uint16_t kListOfListsSegment = 0x0070;
constexpr uint16_t kListOfListsOffset = 0x0026;
constexpr uint16_t kFirstMcbSegment = 0x0100;
// The image covers conventional memory, 0000:0000 up to A000:0000.
constexpr uint32_t kImageBytes = 0xA0000;
// The largest block the shell's environment may fill (FFFh paragraphs).
constexpr uint32_t kLargestEnvironment = 65520;

// Gives the shell's environment block (at most kLargestEnvironment bytes);
// false when there is none the program could write back.
using ShellBlockReader = bool (*)(std::vector<uint8_t>& bytes);

// Start-up: the image is laid out on its first use (most commands never
// look at it), the shell's block from `reader`.
void StartMemoryImageFrom(ShellBlockReader reader);
// True when the shell's block was there and the program changed it; `block`
// is then the block as it is now (its whole size).
bool ShellBlockChanged(std::vector<uint8_t>& block);
// The block now in the image is what the shell has.
void ShellBlockWritten();

// For tests: an image of zeros with no shell block behind it, whose list
// of lists names `first_mcb` and whose own PSP is `own_psp`. Tests lay out
// their own chain with the Poke functions.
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
