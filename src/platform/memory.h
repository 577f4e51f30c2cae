// Conventional memory as DOS lays it out: segment:offset reads and writes,
// the program's own PSP and the list of lists. On DOS this is real memory;
// on POSIX it is an image the host builds at start-up (the shell's PSP and
// environment, the program's environment and PSP, a free last block).
#pragma once

#include <cstdint>

// The layout of DOS memory that both the hosts and the environment editor
// read: a memory control block's signature, owner and size (paragraphs),
// and the PSP fields that lead to the parent and to the environment.
constexpr uint8_t kMidBlock = 0x4D;   // "M": another block follows
constexpr uint8_t kLastBlock = 0x5A;  // "Z": the last block of the chain
constexpr uint16_t kMcbOwner = 1;
constexpr uint16_t kMcbSize = 3;
constexpr uint16_t kPspParagraphs = 0x10;
constexpr uint16_t kPspParent = 0x16;
constexpr uint16_t kPspEnvironment = 0x2C;

namespace host {

// Reads outside the memory the host provides give 0; writes there are
// dropped.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

// Block moves and fills inside one segment, offsets counting up from the
// given ones. A move is correct for overlapping source and target.
void MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count);
void FillBytes(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value);

// The segment of the program's own PSP.
uint16_t OwnPsp();
// INT 21h function 52h: the far pointer ES:BX to the list of lists (the
// word in front of it is the segment of the first memory control block).
void ListOfLists(uint16_t& segment, uint16_t& offset);

}  // namespace host
